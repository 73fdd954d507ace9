#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace Zu {

// The one way the program writes and reads its files (settings, server list,
// options, layouts, map groups, CSV, snapshots, recordings, backups and the
// command-line client's outputs):
//
// - Nothing is ever written through a symbolic link. A path that is a link is
//   refused (ELOOP) and left as it is, whatever the kind of file: a settings
//   file kept as a link elsewhere stays where the user put it, and an output
//   name that someone pointed at another file does not reach that file.
// - A path that is a folder (EISDIR) or something other than a regular file
//   (ENODEV: a pipe, a device, a socket) is refused too, before anything is
//   opened, so a pipe can never hold the program.
// - Whole files are written to a temporary file beside the target
//   ("NAME.XXXXXX", mode 0600 until the given mode is set) and renamed over
//   it: the old file stays whole until the new one is on the disk. A rename
//   replaces the directory entry itself and never follows a link, so a link
//   swapped in meanwhile is replaced, not written through.
// - Reads are bounded: a file larger than its kind can be is refused (EFBIG)
//   without reading it.
//
// Results are 0 or an errno value (also left in errno); errorText turns one
// into words for a message. Any thread.
namespace SafeFile {

constexpr uint64_t kNoLimit = UINT64_MAX;

// Writes `data` to a temporary file beside `path` and renames it over
// `path`, whole or not at all (the temporary file is removed on failure).
int writeAtomically(const std::string& path, const std::string& data, mode_t mode);

// Opens `path` for writing (readBack: for reading too) without following a
// link: a new file is created with `mode`, an existing regular file is kept
// (truncate: emptied). The descriptor (close-on-exec, blocking), or -errno.
int openForWriting(const std::string& path, bool truncate, bool readBack, mode_t mode);

// The whole file into *data, when it is a regular file of at most maxBytes
// (a link is followed: reading through one harms nothing). 0, or ENOENT (no
// such file), EACCES, EISDIR, ENODEV, EFBIG (larger than maxBytes: nothing is
// read), ... with *data empty. *size, when given, receives the file's size.
int readLimited(const std::string& path, uint64_t maxBytes, std::string* data,
                uint64_t* size = nullptr);

// Renames `from` to `to` unless `to` exists (as anything, a link included):
// 0, or the errno (EEXIST when it is taken).
int renameNoReplace(const std::string& from, const std::string& to);

// Why `path` cannot be written over: ELOOP (a link), EISDIR, ENODEV; 0 when
// it is a regular file or does not exist.
int writeRefusal(const std::string& path);

// Removes the temporary files a save of `path` left behind when it was cut
// short ("NAME.XXXXXX" beside it: six letters or digits, a regular file of
// this user, last changed more than `olderThanSeconds` ago, so that a save
// running in another process is not disturbed). The number removed.
int removeStaleTemporaries(const std::string& path, int olderThanSeconds = 120);

// Words for a result: "it is a symbolic link", "it is a folder", "it is not
// a regular file", "it is too large", else strerror's.
std::string errorText(int error);

// "4 MiB", "100 KiB", "512 bytes": a size limit as messages name it.
std::string sizeText(uint64_t bytes);

}  // namespace SafeFile
}  // namespace Zu
