// screen_shots: the operator's screen as a person sees it, for a look with
// one's own eyes (not a test). Starts four recorder simulators, opens the
// main window on them as the program does at start, and saves pictures of
// the screen at each step:
//   first-start.png   the window as it opens, the recorders connecting
//   wall16.png        one recorder's 16 cameras on the 4 x 4 wall, with the
//                     notice of a snapshot just taken
//   fullscreen.png    the same in full screen
//   wall64.png        an 8 x 8 wall of 64 cameras, one pane recording and
//                     one with an emergency call (and close-ups of both)
// Then it ends as the program does (the wall is saved): running
//   veyra --data-dir OUT/data --screenshot OUT/after-restart.png
// with XDG_CONFIG_HOME=OUT/settings shows the wall after a restart.
//
// Usage: screen_shots OUT-FOLDER   (under X: QT_QPA_PLATFORM=xcb, DISPLAY set;
// each picture is the X screen as `import -window root` takes it, beside the
// window's own grab).
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "SimulatorProcess.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "foundation/PasswordCipher.h"
#include "model/AdminLogin.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/ServerCommands.h"
#include "support/TempDir.h"
#include "support/qt/QtTestSupport.h"
#include "ui/Style.h"

namespace {

using namespace std::chrono_literals;

const char* const kNames[] = {"HQ Reception", "Gate", "Warehouse", "Car Park"};

std::string scenario(int recorder) {
    static const char* const cameras[][6] = {
        {"Front Door", "Reception Desk", "Lobby", "Lift Hall", "North Entrance Ramp", "Stairs East"},
        {"Gate In", "Gate Out", "Barrier", "Guard House", "Fence North", "Fence South"},
        {"Loading Bay", "Dock 1", "Dock 2", "Aisle 3", "Racks West", "Forklifts"},
        {"Level 0", "Level 1", "Ramp Up", "Ramp Down", "Pay Station", "Exit Lane"},
    };
    std::string text = "[GENERAL]\npreEncode = 1\n";
    if (recorder == 0) text += "emergencyServer = PNL_4100\n";
    for (int c = 1; c <= 16; ++c) {
        text += "[CHANNEL+" + std::to_string(c) + "]\nresolution = 2\nframeRate = 2\n";
        if (c <= 6) text += std::string("name = ") + cameras[recorder][c - 1] + "\n";
    }
    // Motion on a camera every few seconds, an alarm input now and then.
    text += "[EVENT+1]\nat = 2\nevery = 4\ntimes = 0\nkind = camera\nchannel = 1\ncode = 1\n";
    text += "[EVENT+2]\nat = 3\nevery = 5\ntimes = 0\nkind = camera\nchannel = 3\ncode = 2\n";
    if (recorder == 0)
        text += "[EVENT+3]\nat = 20\nkind = emergency\nchannel = 6\nstate = 1\nbuilding = 101\nunit = 12\n";
    return text;
}

std::string section(const std::string& name, int port) {
    std::string hex;
    Zu::PasswordCipher::encode("00000000", &hex);
    return "[" + name + "]\nip = 127.0.0.1\nport = " + std::to_string(port) +
           "\nusername = Admin\npassword = " + hex + "\nauto_connect = Yes\n";
}

void shoot(CMainFrame& frame, const QString& folder, const QString& name) {
    veyra_qt_test::spin(600ms);
    const QString path = folder + QLatin1Char('/') + name;
    const int rc = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    if (rc != 0) frame.grab().save(path, "PNG");
    frame.grab().save(folder + QStringLiteral("/grab-") + name, "PNG");
    std::printf("screen_shots: %s\n", qPrintable(path));
    std::fflush(stdout);
}

bool allShowing(CVeyraPane& view, int from, int count) {
    for (int i = from; i < from + count; ++i)
        if (!view.pane(i)->cameraAssigned() || !view.pane(i)->hasPicture()) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_shots OUT-FOLDER\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out + QStringLiteral("/data"));
    QDir().mkpath(out + QStringLiteral("/settings"));
    setenv("XDG_CONFIG_HOME", qPrintable(out + QStringLiteral("/settings")), 1);
    setenv("PULSE_SERVER", "unix:/nonexistent-veyra-test", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("Veyra"));
    ui::applyStyle(app);

    std::vector<std::unique_ptr<e2e::SimulatorProcess>> sims;
    std::string list;
    for (int r = 0; r < 4; ++r) {
        auto sim = std::make_unique<e2e::SimulatorProcess>();
        if (!sim->start({"--name", kNames[r]}, scenario(r))) {
            std::fprintf(stderr, "screen_shots: simulator %d did not start\n", r);
            return 1;
        }
        list += section(kNames[r], sim->port());
        sims.push_back(std::move(sim));
    }
    const std::string data = (out + QStringLiteral("/data")).toStdString();
    veyra_test::writeFile(data + "/serverList.ini", list);

    AppSettings settings;
    // The later start of the program itself logs in by itself.
    model::AdminLogin login(settings);
    login.login("Operator", "0000", true);
    login.setAutoLogin(true);

    auto frame = std::make_unique<CMainFrame>(settings, data);
    frame->setAskOnExit(false);
    frame->showOnScreen();
    frame->startUp();
    veyra_qt_test::spin(2500ms);
    shoot(*frame, out, QStringLiteral("first-start.png"));

    ConnectionController& c = frame->controller();
    const bool connected = veyra_qt_test::waitUntil(
        [&] {
            for (const auto& e : c.entries())
                if (!e->isLoggedIn() || e->session().cameraCount() == 0) return false;
            return true;
        },
        60s);
    if (!connected) std::fprintf(stderr, "screen_shots: not every recorder logged in\n");
    CVeyraPane& live = *frame->viewTable().view(0);
    std::vector<int> ids;
    for (const auto& e : c.entries()) ids.push_back(e->id());
    const int hq = c.entryByName(kNames[0])->id();

    frame->serverCommands().dropOnPane(live, 0, hq, -1);
    veyra_qt_test::waitUntil([&] { return allShowing(live, 0, 16); }, 60s);
    live.selectPane(5);
    // A snapshot of the selected pane: its notice over the wall, no box.
    live.snapshot();
    shoot(*frame, out, QStringLiteral("wall16.png"));

    frame->toggleFullScreen();
    veyra_qt_test::spin(1500ms);
    shoot(*frame, out, QStringLiteral("fullscreen.png"));
    frame->toggleFullScreen();
    veyra_qt_test::spin(1000ms);

    live.paneMgr().setLayout(8, 0);
    int pane = 16;
    for (const char* name : {kNames[1], kNames[2], kNames[3]}) {
        frame->serverCommands().dropOnPane(live, pane, c.entryByName(name)->id(), -1);
        pane += 16;
    }
    veyra_qt_test::waitUntil([&] { return allShowing(live, 0, 64); }, 90s);
    live.selectPane(9);
    live.toggleRecording();
    const bool emergency = veyra_qt_test::waitUntil(
        [&] {
            for (int i = 0; i < 64; ++i)
                if (!live.pane(i)->emergencyCaption().isEmpty()) return true;
            return false;
        },
        60s);
    if (!emergency) std::fprintf(stderr, "screen_shots: no emergency call arrived\n");
    veyra_qt_test::spin(3000ms);
    shoot(*frame, out, QStringLiteral("wall64.png"));
    // Close-ups of the recording pane and of the emergency call's pane.
    for (int i = 0; i < 64; ++i) {
        CPane* p = live.pane(i);
        if (i == 9 || !p->emergencyCaption().isEmpty())
            p->grab().scaled(p->size() * 2).save(out + QStringLiteral("/pane-%1.png").arg(i + 1), "PNG");
    }

    // The end, as the program ends: the wall is kept for the next start.
    frame->close();
    veyra_qt_test::waitUntil([&] { return !frame->isVisible(); }, 20s);
    frame.reset();
    std::printf("screen_shots: done; the wall is in %s/wall-1.txt\n", data.c_str());
    return connected ? 0 : 1;
}
