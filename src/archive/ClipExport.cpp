/*
 * Exports a job's time range as one clip per camera. run() checks the target names first, then has
 * exportChannel() read one camera after the other through a shared ArchiveReader and push the
 * frames into a PaneRecorder that writes under a temporary name. No file takes its final name
 * until the last camera has been read. Then each file is flushed, renamed and hashed in turn, and
 * the manifest comes last because it lists the hashes. A camera that ends with anything but kDone
 * ends the job, and the temporary files are removed.
 */
#include "archive/ClipExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "archive/ClipManifest.h"
#include "foundation/SafeFile.h"
#include "media/PaneRecorder.h"
#include "media/RecordedFrame.h"
#include "protocol/ServerModel.h"

namespace archive {

namespace {

// Each camera gets a PaneRecorder of its own, so one pane index serves for all of them.
constexpr int kPane = 0;

// "/clips/a.mp4" gives "a.mp4"; a path without a slash comes back whole.
std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new empty file beside `path` for writing it: "PATH.XXXXXX.part". Empty
// when none can be made (errno set).
std::string makeTemporary(const std::string& path) {
    std::string name = path + ".XXXXXX.part";
    // mkstemps replaces the six X in place, so `name` holds the real name afterwards. The 5 is the
    // length of ".part", which it leaves alone.
    const int fd = mkstemps(name.data(), 5);
    if (fd < 0) return {};
    ::close(fd);
    return name;
}

// Flushes a written file to the disk and opens it for reading by others.
bool settle(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // mkstemps creates files for their owner only, hence the wider mode. The fsync has to precede
    // the rename, or a crash could leave the final name on contents that never reached the disk.
    const bool ok = fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string errorText(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "' (" + Zu::SafeFile::errorText(error) + ")";
}

// One camera into `temporary` (and its follow-on files). The files written
// are in *written whatever the outcome.
ArchiveReader::Result exportChannel(ArchiveReader& reader, ArchiveClient& client,
                                    const ClipJob& job, const ClipJob::Channel& ch,
                                    const std::string& temporary,
                                    const std::function<void(double)>& progress,
                                    const std::atomic<bool>* cancel,
                                    std::vector<std::string>* written, std::string* error) {
    // Coding 0 means that frames of this model cannot be exported; that is settled before any
    // search is sent.
    const uint16_t coding = protocol::searchFrameCoding(int(client.modelCode()));
    if (coding == 0) {
        *error = "Unsupported Model";
        return ArchiveReader::Result::kFailed;
    }
    media::PaneRecorder recorder;
    media::RecordedFrame frame;
    bool started = false;
    media::FrameSize size;
    int ips = -1;
    const double span = double(job.to - job.from);
    // Returning false makes readRange() end as if cancelled. *error is filled before each such
    // return, which is how a write failure is told from a real cancel further down.
    auto onGop = [&](std::unique_ptr<CGop> gop) {
        for (int i = 0; i < gop->frameCount(); ++i) {
            CDataHdr hdr;
            uint8_t* payload = nullptr;
            // A frame that cannot be fetched ends this GOP only, and one that prepare() turns down
            // is skipped alone; the read goes on in both cases.
            if (!gop->frame(i, &hdr, &payload)) break;
            if (!frame.prepare(coding, hdr, payload, hdr.size())) continue;
            const media::FrameSize fs = hdr.frameSize();
            if (!started) {
                // Later frames can only be decoded from a key frame on, so everything before the
                // first one is left out of the clip.
                if (!hdr.isKeyFrame()) continue;
                // The recorder is started this late because the picture size and the rate code are
                // known only from the first key frame.
                const auto rate = media::recordingRateCode(
                    coding, client.cameraValue(ch.channel), hdr.ips());
                if (!rate || fs.width == 0 ||
                    !recorder.start(temporary, kPane, ch.channel, coding, fs.width, fs.height,
                                    *rate, job.format)) {
                    *error = errorText("Failed to write", temporary, errno ? errno : EIO);
                    return false;
                }
                started = true;
            } else if (coding == media::kCodingH264Slice &&
                       (fs.width != size.width || fs.height != size.height || hdr.ips() != ips)) {
                // The recorder must hear of a new size or rate before it gets the first frame that
                // has it, for example when 704x480 turns into 352x240. `size` and `ips` are those
                // of the frame written before.
                recorder.formatChanged(kPane, hdr, fs.width, fs.height);
            }
            size = fs;
            ips = hdr.ips();
            recorder.writeFrame(kPane, coding, hdr, frame.video(), frame.videoLength(),
                                hdr.isKeyFrame(), frame.audio(), frame.audioLength());
            // A write that fails shows only in the recorder no longer recording, so this is
            // checked after each frame to end the read early.
            if (!recorder.isRecording()) {
                const auto failure = recorder.failure();
                *error = failure ? media::PaneRecorder::failureText(*failure)
                                 : std::string("Failed to write the clip");
                return false;
            }
        }
        // With from = 1000 and to = 1600, a GOP that begins at 1150 reports 150 / 600 = 0.25. A
        // time outside the range is clamped to 0 or 1, and an empty range reports nothing.
        CDataHdr first;
        if (gop->frameHeader(0, &first) && span > 0)
            progress(std::min(1.0, std::max(0.0, double(int64_t(first.timeSeconds()) - job.from) /
                                                      span)));
        return true;
    };
    ArchiveReader::Result result =
        reader.readRange(ch.channel, job.from, job.to, onGop, cancel, error);
    // The recorder is stopped however the read ended, and before files() is asked, so that the
    // caller learns of each file it may have to remove.
    const bool clean = started ? recorder.stop() : true;
    *written = recorder.files();
    if (result == ArchiveReader::Result::kCancelled && !error->empty())
        result = ArchiveReader::Result::kFailed;  // the writer refused: a failure, not a cancel
    if (result == ArchiveReader::Result::kDone || result == ArchiveReader::Result::kNoData) {
        // Whether the reader said kDone or kNoData, what counts is that a key frame was written. A
        // stretch without a usable one is "No data" too.
        if (!started) {
            *error = "No data";
            return ArchiveReader::Result::kNoData;
        }
        if (!clean) {
            const auto failure = recorder.failure();
            *error = failure ? media::PaneRecorder::failureText(*failure)
                             : errorText("Failed to write", temporary, EIO);
            return ArchiveReader::Result::kFailed;
        }
        return ArchiveReader::Result::kDone;
    }
    return result;
}

}  // namespace

ClipExport::Outcome ClipExport::run(ArchiveClient& client, const ClipJob& job,
                                    const Progress& progress, const std::atomic<bool>* cancel) {
    Outcome out;
    ArchiveReader reader(client);
    // Filled in step with manifest.files, so the same index finds a file in both; the hashing
    // below relies on it.
    std::vector<std::pair<std::string, std::string>> done;  // temporary, final
    ClipManifest manifest;
    manifest.recorder = job.recorder;
    manifest.address = job.address;
    manifest.from = job.from;
    manifest.to = job.to;
    auto removeAll = [&](const std::vector<std::string>& files) {
        for (const auto& f : files)
            unlink(f.c_str());
    };
    const int count = int(job.channels.size());
    // A final name that is a link, a folder or not a regular file is refused
    // before anything is read (and left as it is).
    std::vector<std::string> targets;
    for (const ClipJob::Channel& ch : job.channels)
        targets.push_back(ch.path);
    // The manifest's name is checked with the others, so that a bad one is found before the long
    // read and not after it.
    if (!job.manifestPath.empty()) targets.push_back(job.manifestPath);
    for (const std::string& target : targets)
        if (const int refusal = Zu::SafeFile::writeRefusal(target)) {
            // The outcome starts out as kFailed, so only the text has to be set.
            out.error = errorText("Failed to write", target, refusal);
            return out;
        }
    for (int index = 0; index < count; ++index) {
        const ClipJob::Channel& ch = job.channels[size_t(index)];
        // The temporary file lies in the folder of the final one, which keeps the later rename
        // within one file system.
        const std::string temporary = makeTemporary(ch.path);
        if (temporary.empty()) {
            out.error = errorText("Failed to write", ch.path, errno);
            out.result = ArchiveReader::Result::kFailed;
            break;
        }
        std::vector<std::string> written;
        std::string error;
        out.result = exportChannel(
            reader, client, job, ch, temporary,
            [&](double f) {
                // Halfway through the second of four cameras this gives (1 + 0.5) / 4 = 0.375.
                if (progress) progress((index + f) / count, index);
            },
            cancel, &written, &error);
        if (out.result != ArchiveReader::Result::kDone) {
            removeAll(written);
            // When the recorder never started, `written` can be empty although makeTemporary() has
            // created the file, so it is removed by name as well.
            unlink(temporary.c_str());
            out.error = error;
            break;
        }
        // The first file takes the job's own path and follow-on files take numbered ones. The
        // counter starts over for each camera.
        int number = 1;
        for (size_t i = 0; i < written.size(); ++i) {
            const std::string final = i == 0 ? ch.path : DBAVIFile::numberedPath(ch.path, &number);
            done.emplace_back(written[i], final);
            manifest.files.push_back({baseName(final), ch.channel, ch.camera, {}});
        }
    }
    if (out.result != ArchiveReader::Result::kDone) {
        // These are the finished files of earlier cameras; none has been renamed yet.
        for (const auto& [temporary, final] : done)
            unlink(temporary.c_str());
        return out;
    }
    // Every file is whole: now they take their names.
    for (size_t i = 0; i < done.size(); ++i) {
        const auto& [temporary, final] = done[i];
        int error = 0;
        if (!settle(temporary) || rename(temporary.c_str(), final.c_str()) != 0) error = errno;
        // The hash is taken only after a successful rename. EIO stands in when sha256File() fails
        // without giving an error number.
        if (error == 0 && !sha256File(final, &manifest.files[i].sha256, &error) && error == 0)
            error = EIO;
        if (error != 0) {
            for (size_t j = i; j < done.size(); ++j)
                unlink(done[j].first.c_str());
            out.result = ArchiveReader::Result::kFailed;
            out.error = errorText("Failed to write", final, error);
            return out;
        }
        out.files.push_back(final);
    }
    // Must be set before text() is called, which prints it.
    manifest.exported = int64_t(time(nullptr));
    if (!job.manifestPath.empty() &&
        Zu::SafeFile::writeAtomically(job.manifestPath, manifest.text(), 0644) != 0) {
        out.result = ArchiveReader::Result::kFailed;
        out.error = errorText("Failed to write", job.manifestPath, errno ? errno : EIO);
        return out;
    }
    // Only a kDone result gets here, so at least one camera was read and count - 1 is a valid
    // index.
    if (progress) progress(1.0, count - 1);
    return out;
}

}  // namespace archive
