// veyra: the desktop program.
#include <QApplication>

#include "foundation/ProcessMemory.h"
#include "foundation/ProcessSignals.h"
#include "shell/CVeyraApp.h"

int main(int argc, char** argv) {
    // A file-size limit or a closed pipe fails a write instead of ending the program.
    Zu::initProcessSignals();
    // Reconnecting recorders for days keeps to the memory it holds.
    Zu::initProcessMemory();
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEYRA_VERSION));
    int exitCode = 0;
    // Answered without a display.
    if (CVeyraApp::answerInfoOptions(argc, argv, &exitCode)) return exitCode;
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("veyra"));

    CVeyraApp::Options options;
    if (!CVeyraApp::parse(app, &options, &exitCode)) return exitCode;
    CVeyraApp veyra(options);
    if (!veyra.initInstance(app)) return 1;
    const int status = app.exec();
    return status != 0 ? status : veyra.exitCode();
}
