/*
 * Saves the selected pane's picture as a BMP file and records one pane at a time to AVI or
 * fragmented MP4. Both commands get their pane from the same check and their file name from the
 * frame info read at that moment. A recording is running exactly while recordingPane_ is not
 * negative: toggleRecording sets it once the recorder has started, and stopRecording clears it. A
 * timer meanwhile polls the recorder, so that a recording which ended by itself is closed and
 * reported too.
 */
#include "display/ViewCapture.h"

#include "foundation/SafeFile.h"

#include <QTimer>
#include <mutex>

#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "display/CaptureName.h"
#include "display/ViewContext.h"
#include "media/DecodeLock.h"
#include "model/PaneOptions.h"
#include "model/ServerEntry.h"
#include "protocol/SocketClient.h"
#include "ui/Prompt.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ViewCapture::ViewCapture(CVeyraPane& view, ViewContext& context)
    : view_(view), context_(context) {
    // The timer only runs between a successful start and stopRecording, so an idle view does no
    // polling. At 500 ms, an ended recording is noticed about half a second later at most while
    // the event loop is free.
    recordingWatch_ = new QTimer(this);
    recordingWatch_->setInterval(500);
    connect(recordingWatch_, &QTimer::timeout, this, &ViewCapture::checkRecording);
}

ViewCapture::~ViewCapture() = default;

// A pane without a recorder still gets a usable file name, with "DVR" in place of the server.
std::string ViewCapture::serverName(int paneIndex) const {
    model::ServerEntry* entry = view_.recorderOf(paneIndex);
    return entry ? entry->name() : std::string("DVR");
}

void ViewCapture::inform(const QString& text) { Prompt::current().inform(&view_, text); }

// *index is written even when null is returned: -1 without a selection, otherwise the pane that
// has no picture. Callers only have to return on null, because the user has already been informed.
CPane* ViewCapture::selectedPaneWithPicture(int* index) {
    *index = view_.selectedPaneIndex();
    if (*index < 0) {
        inform(QStringLiteral("No selected pane"));
        return nullptr;
    }
    CPane* p = view_.pane(*index);
    if (!p->hasPicture()) {
        inform(QStringLiteral("Not connected"));
        return nullptr;
    }
    return p;
}

std::string ViewCapture::capturePath(int paneIndex, const media::FrameInfo& info,
                                    const char* extension) const {
    // The channel counts from 0 and the name from 1, so channel 0 is saved as camera 1. The time
    // is that of the picture, not of the click.
    return context_.captureFolder() + "/" +
           CaptureName::make(serverName(paneIndex), info.channel + 1, info.time) + extension;
}

void ViewCapture::snapshot() {
    int index = -1;
    CPane* p = selectedPaneWithPicture(&index);
    if (!p) return;
    const media::FrameInfo info = p->frameInfo();
    const std::string path = capturePath(index, info, ".bmp");
    bool saved = false;
    std::string why;
    {
        // The lock covers only the saving. The messages below come after its release, so decoding
        // is not held up while the user is being told.
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        saved = p->savePicture(path, &why);
    }
    if (saved)
        context_.notify(QStringLiteral("Captured '%1'").arg(fromStd(path)));
    else if (!why.empty())
        inform(QStringLiteral("Failed to capture\n'%1': %2").arg(fromStd(path), fromStd(why)));
    else
        inform(QStringLiteral("Failed to capture"));
}

// While a recording runs, recordingMp4_ alone decides, so switching the option midway does not
// change the text. The flag outlives the recording, which lets stopRecording ask for this text
// after it has cleared recordingPane_.
QString ViewCapture::failedText() const {
    return recordingMp4_ || (recordingPane_ < 0 && context_.paneOptions().recordMp4)
               ? QStringLiteral("Failed to save mp4 file")
               : QStringLiteral("Failed to save avi file");
}

void ViewCapture::toggleRecording() {
    if (recordingPane_ >= 0) {
        // A running recording can only be ended from its own pane; with another pane selected the
        // command is refused and the recording goes on.
        if (view_.selectedPaneIndex() != recordingPane_) {
            inform(failedText());
            return;
        }
        stopRecording(true);
        return;
    }
    int index = -1;
    CPane* p = selectedPaneWithPicture(&index);
    if (!p) return;
    const media::FrameInfo info = p->frameInfo();
    const uint16_t coding = p->framePath().coding();
    // Stays empty for a live pane whose entry is missing or not logged in, and the recording is
    // then refused. A search view takes the rate straight from the frame.
    std::optional<int> rate;
    if (view_.isSearchView()) {
        rate = info.ips;
    } else if (model::ServerEntry* entry = view_.entryOfPane(index); entry && entry->isLoggedIn()) {
        const SocketClient* command = entry->session().command();
        // Without a command connection the camera's rate is passed as 0, leaving recordingRateCode
        // the stream's coding and the frame's own ips to work with.
        const int cameraRate = command ? command->cameraValue(info.channel) : 0;
        rate = media::recordingRateCode(coding, cameraRate, info.ips);
    }
    if (!rate) {
        inform(failedText());
        return;
    }
    // The format of the options: AVI, or fragmented MP4 (playable after a crash).
    recordingMp4_ = context_.paneOptions().recordMp4;
    const media::RecordingFormat format =
        recordingMp4_ ? media::RecordingFormat::kFragmentedMp4 : media::RecordingFormat::kAvi;
    const std::string path = capturePath(index, info, media::recordingExtension(format));
    bool started = false;
    {
        // Decode lock first, then the pane's lock: the same order as in stopRecording and in the
        // lock order of the view table. Reversing it in one place could deadlock with a thread
        // that delivers frames.
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        std::lock_guard<std::mutex> paneGuard(p->framePath().lock());
        started = recorder_.start(path, index, info.channel, coding, info.width, info.height, *rate,
                                  format);
    }
    if (!started) {
        // An error of 0 means that the system gave no reason, so the message names just the path.
        const int error = recorder_.openError();
        inform(error ? QStringLiteral("Failed to open '%1': %2")
                           .arg(fromStd(path), fromStd(Zu::SafeFile::errorText(error)))
                     : QStringLiteral("Failed to open '%1'").arg(fromStd(path)));
        return;
    }
    // Set only after the start succeeded, so a failed start leaves the object idle and the next
    // toggle tries again.
    recordingPane_ = index;
    recordingPath_ = path;
    p->setRecording(true, std::chrono::steady_clock::now());
    recordingWatch_->start();
    context_.notify((recordingMp4_ ? QStringLiteral("MP4 Start '%1'") : QStringLiteral("AVI Start '%1'"))
                        .arg(fromStd(path)));
}

bool ViewCapture::stopRecording(bool report) {
    // Nothing to stop counts as a clean end, so the call is harmless when no recording runs.
    if (recordingPane_ < 0) return true;
    bool clean = false;
    {
        std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
        CPane* p = view_.pane(recordingPane_);
        std::lock_guard<std::mutex> paneGuard(p->framePath().lock());
        clean = recorder_.stop();
    }
    // The pane's mark is removed before recordingPane_ is reset, since the index is still needed
    // to find the pane.
    if (CPane* p = view_.pane(recordingPane_)) p->setRecording(false);
    recordingPane_ = -1;
    recordingWatch_->stop();
    if (report) {
        if (clean)
            context_.notify((recordingMp4_ ? QStringLiteral("MP4 Stop '%1'")
                                           : QStringLiteral("AVI Stop '%1'"))
                                .arg(fromStd(recordingPath_)));
        else
            inform(failedText());
    }
    return clean;
}

void ViewCapture::checkRecording() {
    if (recordingPane_ < 0) return;
    if (recorder_.isRecording()) {
        // The mark's time goes on also when no picture comes.
        if (CPane* p = view_.pane(recordingPane_)) p->update();
        return;
    }
    // The writer ended the recording by itself: a write failed. The file
    // holds what reached the disk.
    const std::optional<media::PaneRecorder::Failure> failure = recorder_.failure();
    std::vector<std::string> files = recorder_.files();
    stopRecording(false);
    const QString text =
        failure ? fromStd(media::PaneRecorder::failureText(*failure))
                : QStringLiteral("Recording stopped: the file could not be written (%1)")
                      .arg(files.empty() ? QString() : fromStd(files.back()));
    emit recordingFailed(text);
    inform(text);
}
