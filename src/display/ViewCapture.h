#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "media/AsyncRecorder.h"
#include "media/FrameInfo.h"

class CPane;
class CVeyraPane;
class QTimer;
class ViewContext;

// The captures of one view: the BMP snapshot of the selected pane, and the
// AVI recording of one pane at a time (written on the recorder's own thread),
// into the capture folder under names of the server, camera and time of the
// picture. A recording that ends by itself (a write failed) is reported.
//
// User-interface thread; the recorder takes the frames on the delivering
// threads through the panes' frame paths (see `recorder`).
class ViewCapture : public QObject {
    Q_OBJECT

  public:
    ViewCapture(CVeyraPane& view, ViewContext& context);
    ~ViewCapture() override;

    // The sink of the panes' frame paths.
    media::AsyncRecorder& recorder() { return recorder_; }
    // The pane being recorded, -1 none.
    int recordingPane() const { return recordingPane_; }

    void snapshot();
    void toggleRecording();
    // Finishes the recording (a readable file); true when it ended cleanly.
    bool stopRecording(bool report);

  signals:
    // A recording ended by itself (a write failed); the text tells why.
    void recordingFailed(const QString& text);

  private:
    void checkRecording();
    // The selected pane when it shows a picture, with its index; else null,
    // and the user has been told why ("No selected pane", "Not connected").
    CPane* selectedPaneWithPicture(int* index);
    // Where a capture of the pane's picture goes: the capture folder, the
    // server, camera and time of the picture, and the extension.
    std::string capturePath(int paneIndex, const media::FrameInfo& info,
                            const char* extension) const;
    std::string serverName(int paneIndex) const;
    void inform(const QString& text);
    // "Failed to save avi file", or mp4 for an MP4 recording.
    QString failedText() const;

    CVeyraPane& view_;
    ViewContext& context_;
    media::AsyncRecorder recorder_;  // writes the file on its own thread
    int recordingPane_ = -1;
    bool recordingMp4_ = false;  // the recording (or the last one) is fragmented MP4
    std::string recordingPath_;  // the file being recorded
    QTimer* recordingWatch_ = nullptr;
};
