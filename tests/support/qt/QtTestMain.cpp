// The main of every window test program: the offscreen platform (unless the
// caller chose one), one application object, then the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/Style.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No sound server: the silent output, and no waiting for one.
    setenv("PULSE_SERVER", "unix:/nonexistent-veyra-test", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("Veyra"));
    ui::initResources();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
