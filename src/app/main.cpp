// veyra: the desktop program.
#include <csignal>

#include <QApplication>

#include "shell/CVeyraApp.h"

int main(int argc, char** argv) {
    // A file-size limit fails a write instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEYRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("veyra"));

    CVeyraApp::Options options;
    int exitCode = 0;
    if (!CVeyraApp::parse(app, &options, &exitCode)) return exitCode;
    CVeyraApp veyra(options);
    if (!veyra.initInstance(app)) return 1;
    return app.exec();
}
