#pragma once

#include <QString>
#include <memory>
#include <string>

class AppSettings;
class CMainFrame;
class QApplication;

// The program's start-up: the data folder, the look, the login, the main
// window with its first live view, full screen as last time, and the
// automatic connection.
class CVeyraApp {
  public:
    struct Options {
        std::string dataDir;       // empty: the current folder
        bool verbose = false;      // diagnostic lines on the terminal
        QString screenshot;        // save a picture of the window, then end
        int screenshotSeconds = 30;
    };

    // --help and --version, answered before the application object exists
    // (it needs a display): true, with the exit code in *exitCode, when one
    // of them was given.
    static bool answerInfoOptions(int argc, char** argv, int* exitCode);

    // Parses the command line. False with the exit code in *exitCode when
    // the program should end at once (a usage error).
    static bool parse(QApplication& app, Options* options, int* exitCode);

    explicit CVeyraApp(Options options);
    ~CVeyraApp();

    // False when the program should end (the data folder cannot be made, the
    // login was cancelled).
    bool initInstance(QApplication& app);
    CMainFrame* mainFrame() const { return frame_.get(); }
    // What the program exits with once the event loop has ended: 1 when the
    // screenshot it was asked for could not be saved, else 0.
    int exitCode() const { return screenshotFailed_ ? 1 : 0; }

  private:
    void takeScreenshotWhenReady();

    Options options_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<CMainFrame> frame_;
    bool screenshotFailed_ = false;
};
