#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/ArchiveClient.h"
#include "archive/ClipExport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Export clip": a time range of the chosen cameras of one recorder, one file
// per camera (MP4 with the picture as recorded, or AVI) and a .sha256
// manifest beside them, in a folder of the user's choice. The export runs on
// a worker thread over an archive connection of its own, with a progress bar
// and Cancel; the files take their names only when whole. Closing the dialog
// cancels a running export. User-interface thread; the worker only posts its
// progress and its end back.
class ClipExportDialog : public QDialog {
    Q_OBJECT

  public:
    struct Camera {
        int channel = 0;  // 0-based
        std::string name;
    };

    ClipExportDialog(const archive::ArchiveClient::Target& target, std::string address,
                     std::vector<Camera> cameras, int64_t from, int64_t to,
                     const std::string& folder, QWidget* parent = nullptr);
    ~ClipExportDialog() override;

    // For tests and automation: the job the current choices make.
    archive::ClipJob job() const;
    QPushButton* exportButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return progress_; }
    QString statusText() const;
    bool running() const { return worker_.joinable() && !finished_; }

    // Starts the export of job() (the Export button).
    void startExport();

  signals:
    // The export ended: done (files written), or not with the reason shown.
    void exportFinished(bool done, const QString& text);

  protected:
    void reject() override;

  private:
    void finish(const archive::ClipExport::Outcome& outcome, const archive::ClipJob& job);
    void setRunning(bool running);
    void stopWorker();

    const archive::ArchiveClient::Target target_;
    const std::string address_;
    const std::vector<Camera> cameras_;
    const int64_t from_;
    const int64_t to_;

    std::vector<QCheckBox*> cameraBoxes_;
    QComboBox* format_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;

    std::atomic<bool> cancelled_{false};  // read by the worker
    bool finished_ = true;                // the worker has posted its end
    std::thread worker_;
};
