/*
 * Builds the text of a clip manifest and computes the file hashes that go into it. text() prints
 * the fields as they stand, comment lines first and then one hash line per file, so the caller
 * fills in the hashes and the export time beforehand. Names in comment lines lose their control
 * characters for good, while names in hash lines are escaped so that the exact name can be
 * recovered.
 */
#include "archive/ClipManifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include <openssl/evp.h>

namespace archive {

namespace {

// A name for a comment line: control characters become "?".
std::string oneLine(const std::string& text) {
    std::string out;
    // Read as unsigned, the bytes of UTF-8 letters are 0x80 and above and pass unchanged; as
    // signed values they would fall below 0x20 and become "?".
    for (unsigned char c : text)
        out += (c < 0x20 || c == 0x7F) ? '?' : char(c);
    return out;
}

std::string timeText(int64_t seconds, bool utc) {
    const time_t t = time_t(seconds);
    struct tm parts {};
    // A time whose year does not fit the struct gives "?". For example, 86400 in UTC gives
    // "1970-01-02 00:00:00".
    if (!(utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts))) return "?";
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}  // namespace

std::string localTimeText(int64_t seconds) {
    return timeText(seconds, false);
}

std::string utcTimeText(int64_t seconds) {
    return timeText(seconds, true);
}

std::string ClipManifest::text() const {
    std::string out = "# Veyra clip export\n";
    out += "# recorder: " + oneLine(recorder) + " (" + oneLine(address) + ")\n";
    out += "# from: " + localTimeText(from) + " local, " + utcTimeText(from) + " UTC\n";
    out += "# to: " + localTimeText(to) + " local, " + utcTimeText(to) + " UTC\n";
    out += "# exported: " + localTimeText(exported) + " local, " + utcTimeText(exported) +
           " UTC\n";
    for (const File& f : files) {
        char channel[32];
        // Channels count from 0 inside the program and from 1 for the reader: channel 0 is printed
        // as "# channel 1".
        snprintf(channel, sizeof channel, "# channel %d", f.channel + 1);
        out += channel;
        out += " (" + oneLine(f.camera) + "): " + oneLine(f.name) + "\n";
    }
    for (const File& f : files) {
        // sha256sum's escaped form: a leading backslash, then "\\" and "\n".
        std::string name;
        bool escaped = false;
        for (char c : f.name) {
            if (c == '\\') {
                name += "\\\\";
                escaped = true;
            } else if (c == '\n') {
                name += "\\n";
                escaped = true;
            } else {
                name += c;
            }
        }
        // The file a\b.mp4 gives a line that starts with a backslash and ends in a\\b.mp4; without
        // the leading one sha256sum would take the doubled backslash literally.
        out += (escaped ? "\\" : "") + f.sha256 + "  " + name + "\n";
    }
    return out;
}

// *hex is changed only on success, and `error` may be null. The digest context frees itself on
// each return, but the descriptor has to be closed by hand.
bool sha256File(const std::string& path, std::string* hex, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) {
        ::close(fd);
        if (error) *error = ENOMEM;
        return false;
    }
    // Reading in pieces of 1 MiB keeps the memory use the same however long the clip is.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[1 << 20]);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(1) << 20);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        EVP_DigestUpdate(sha.get(), buffer.get(), size_t(n));
    }
    ::close(fd);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(sha.get(), digest, &length) != 1 || length != 32) {
        if (error) *error = EIO;
        return false;
    }
    static const char* kDigits = "0123456789abcdef";
    hex->clear();
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: 0x3f becomes "3", then "f".
        const uint8_t b = digest[i];
        *hex += kDigits[b >> 4];
        *hex += kDigits[b & 15];
    }
    return true;
}

}  // namespace archive
