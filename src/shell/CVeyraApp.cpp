/*
 * Takes the program from its command line to a running main window. answerInfoOptions() needs no
 * application object and deals with the help and version options; parse() then fills the Options
 * the object is built from. initInstance() works in a fixed order: output, data folder, style,
 * settings, login, main window, and a failure or a cancelled login ends it early. With a
 * screenshot asked for, a polling timer takes over, saves the picture, records whether that worked
 * for exitCode(), and closes the window.
 */
#include "shell/CVeyraApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "shell/AppSettings.h"
#include "shell/CLoginDlg.h"
#include "shell/CMainFrame.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

namespace {

// The program's options, the same for the early look at --help and
// --version and for the whole parse.
struct OptionSet {
    // The options are members so that parse() can query the parser with the very objects addTo()
    // registered.
    QCommandLineOption dataDir{QStringLiteral("data-dir"),
                               QStringLiteral("The folder of serverList.ini, options.ini, pane.txt, "
                                              "snapshots and recordings (default: the current folder)."),
                               QStringLiteral("DIR")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Print the diagnostic lines on the terminal.")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Once the live view shows its cameras, save a picture "
                                                 "of the window to FILE (PNG) and end."),
                                  QStringLiteral("FILE")};
    QCommandLineOption seconds{QStringLiteral("screenshot-timeout"),
                               QStringLiteral("Take the screenshot after at most S seconds (30)."),
                               QStringLiteral("S")};

    void addTo(QCommandLineParser& parser) const {
        parser.setApplicationDescription(
            QStringLiteral("Veyra: central monitoring of networked video recorders."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({dataDir, verbose, screenshot, seconds});
    }
};

}  // namespace

bool CVeyraApp::answerInfoOptions(int argc, char** argv, int* exitCode) {
    // Without an application object there is no arguments() list, so argv is converted here. The
    // program name stays in front, because the parser skips the first entry.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    OptionSet options;
    options.addTo(parser);
    // The window system's own options (-platform, -display ...) are not known
    // here: only what was recognised counts.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = parser.helpText();
        // Without an application object the parser does not know the name.
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("veyra"));
        std::fputs(qPrintable(text), stdout);
        *exitCode = 0;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("veyra %s\n", qPrintable(QCoreApplication::applicationVersion()));
        *exitCode = 0;
        return true;
    }
    return false;
}

bool CVeyraApp::parse(QApplication& app, Options* options, int* exitCode) {
    QCommandLineParser parser;
    OptionSet set;
    set.addTo(parser);
    const QCommandLineOption& dataDir = set.dataDir;
    const QCommandLineOption& verbose = set.verbose;
    const QCommandLineOption& screenshot = set.screenshot;
    const QCommandLineOption& seconds = set.seconds;
    // Unlike the early look, a parse error counts here: QApplication has already removed the
    // window system options it recognised from its arguments.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "veyra: %s\n", qPrintable(parser.errorText()));
        *exitCode = 2;
        return false;
    }
    // --help and --version were answered before (answerInfoOptions).
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "veyra: unexpected argument '%s' (see --help)\n",
                     qPrintable(parser.positionalArguments().first()));
        *exitCode = 2;
        return false;
    }
    // An option that was not given yields an empty string, which initInstance() takes as the
    // current folder for dataDir and as no screenshot for screenshot.
    options->dataDir = parser.value(dataDir).toStdString();
    options->verbose = parser.isSet(verbose);
    options->screenshot = parser.value(screenshot);
    if (parser.isSet(seconds)) {
        bool ok = false;
        const int s = parser.value(seconds).toInt(&ok);
        // Text such as "abc" fails the conversion, and 0 or a negative number is refused too.
        // Without the option the default in Options stays.
        if (!ok || s <= 0) {
            std::fprintf(stderr, "veyra: --screenshot-timeout takes a number of seconds\n");
            *exitCode = 2;
            return false;
        }
        options->screenshotSeconds = s;
    }
    return true;
}

CVeyraApp::CVeyraApp(Options options) : options_(std::move(options)) {}

// Defined here, where AppSettings and CMainFrame are complete types, as the unique_ptr members
// need. frame_ is declared after settings_ and so is destroyed first.
CVeyraApp::~CVeyraApp() = default;

bool CVeyraApp::initInstance(QApplication& app) {
    if (!options_.verbose) {
        // The libraries' diagnostic lines go to standard output: quiet unless asked.
        std::fflush(stdout);
        // Buffered text was flushed first, or it would end up in /dev/null as well. Only standard
        // output is redirected: the error messages of this class use stderr and stay visible. If
        // /dev/null cannot be opened, the output is left as it was.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    QString dir = options_.dataDir.empty() ? QDir::currentPath() : QString::fromStdString(options_.dataDir);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "veyra: cannot make the data folder '%s'\n", qPrintable(dir));
        return false;
    }
    // Made absolute, so the path given to the main window does not depend on later changes of the
    // working directory.
    dir = QDir(dir).absolutePath();
    ui::applyStyle(app);
    settings_ = std::make_unique<AppSettings>();
    // Said before the login, whose remembered values come from that file.
    if (!settings_->problem().isEmpty()) Prompt::current().warn(nullptr, settings_->problem());

    // The login is modal and comes before the main window exists, so cancelling leaves no window
    // to take down.
    CLoginDlg login(*settings_);
    if (login.exec() != QDialog::Accepted) return false;

    frame_ = std::make_unique<CMainFrame>(*settings_, dir.toStdString());
    // A screenshot run ends with close() from a timer, with perhaps nobody there to answer a
    // question.
    if (!options_.screenshot.isEmpty()) frame_->setAskOnExit(false);
    frame_->showOnScreen();
    frame_->startUp();
    if (!options_.screenshot.isEmpty()) takeScreenshotWhenReady();
    return true;
}

void CVeyraApp::takeScreenshotWhenReady() {
    // The timer belongs to the frame, which is also the context of the connection, so polling ends
    // if the frame is destroyed. The clock has no parent and is deleted by the lambda.
    auto* timer = new QTimer(frame_.get());
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, frame_.get(), [this, timer, clock] {
        CVeyraPane* live = frame_->viewTable().view(0);
        bool ready = false;
        if (live) {
            int assigned = 0, shown = 0;
            for (int i = 0; i < CVeyraPane::kPanes; ++i) {
                CPane* p = live->pane(i);
                // Panes without a camera or hidden in the current layout are not waited for.
                if (!p->cameraAssigned() || !p->isVisible()) continue;
                ++assigned;
                if (p->hasPicture()) ++shown;
            }
            // The recorders that connect by themselves have all come (a wall
            // restored at start fills as they do).
            bool connecting = frame_->controller().isConnectAllRunning();
            // A recorder set to connect automatically holds the picture back until it is logged
            // in; one that cannot be reached does so until the timeout.
            for (const auto& e : frame_->controller().entries())
                connecting = connecting || e->isConnecting() ||
                             (e->record().autoConnect && !e->isLoggedIn());
            // With 4 visible cameras and 3 pictures the wait goes on. An empty wall is not ready
            // either, so it is photographed at the timeout.
            ready = assigned > 0 && shown == assigned && !connecting;
        }
        // With the default of 30 seconds, the first tick at or after 30000 ms goes on whatever the
        // panes show.
        if (!ready && clock->elapsed() < options_.screenshotSeconds * 1000) return;
        // Stopped before the clock is deleted, so no later tick can read it.
        timer->stop();
        delete clock;
        // Let the last pictures paint.
        QTimer::singleShot(700, frame_.get(), [this] {
            const bool saved = frame_->grab().save(options_.screenshot, "PNG");
            // Set before close(), since closing the window may end the event loop, after which
            // exitCode() is read.
            screenshotFailed_ = !saved;
            std::fprintf(stderr, "veyra: %s %s\n", saved ? "screenshot saved to" : "could not save",
                         qPrintable(options_.screenshot));
            frame_->close();
        });
    });
    // Readiness is checked four times a second.
    timer->start(250);
}
