// emap_shot: the e-map as a person sees it, for a look with one's own eyes.
// Starts the recorder simulator, opens the main window, connects, makes a
// map with a floor plan drawn here, three cameras, an alarm input that the
// recorder switches on and an alarm output, opens one camera's video window,
// waits for its live picture and saves the main window as a PNG.
//
// Usage: emap_shot OUT.png [SECONDS-TO-STAY-OPEN]
// Run it under Xvfb with QT_QPA_PLATFORM=xcb to take a screen shot meanwhile.
#include <QApplication>
#include <QDockWidget>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "MapWindowTestSupport.h"
#include "SimulatorProcess.h"
#include "display/CPane.h"
#include "emap/CMapPane.h"
#include "emap/CMapView.h"
#include "model/DockIds.h"
#include "ui/Style.h"

namespace {

using namespace std::chrono_literals;

// Draws on an in-memory image of 1100 x 720 pixels and writes it as a PNG into the folder, which
// must exist; the caller gets the path to hand to newMap(). Later strokes cover earlier ones, so
// floors come before walls and labels.
QString floorPlan(const std::string& folder) {
    QImage plan(1100, 720, QImage::Format_RGB32);
    plan.fill(QColor(244, 241, 232));
    QPainter p(&plan);
    p.setRenderHint(QPainter::Antialiasing);
    // Rooms: tinted floors, thick walls, door gaps.
    const struct {
        QRect r;
        QColor floor;
        const char* name;
    } rooms[] = {{{40, 40, 420, 300}, QColor(226, 236, 244), "LOBBY"},
                 {{460, 40, 300, 300}, QColor(240, 232, 220), "OFFICE"},
                 {{760, 40, 300, 300}, QColor(232, 240, 226), "SERVER ROOM"},
                 {{40, 400, 520, 280}, QColor(238, 236, 226), "WAREHOUSE"},
                 {{560, 400, 500, 280}, QColor(236, 228, 236), "LOADING BAY"}};
    for (const auto& room : rooms)
        p.fillRect(room.r, room.floor);
    p.fillRect(QRect(40, 340, 1020, 60), QColor(250, 250, 246));  // the corridor
    p.setPen(QPen(QColor(60, 64, 72), 8, Qt::SolidLine, Qt::SquareCap));
    p.drawRect(QRect(40, 40, 1020, 640));
    p.drawLine(460, 40, 460, 300);
    p.drawLine(760, 40, 760, 300);
    // Walls are drawn in pieces whose gaps are the doors: this one stops at x 180 and the next
    // begins at 260, leaving 80 pixels, or 72 once the 8 pixel pen's square caps add 4 at each
    // end.
    p.drawLine(40, 340, 180, 340);
    p.drawLine(260, 340, 560, 340);
    p.drawLine(640, 340, 860, 340);
    p.drawLine(940, 340, 1060, 340);
    p.drawLine(40, 400, 320, 400);
    p.drawLine(400, 400, 700, 400);
    p.drawLine(800, 400, 1060, 400);
    p.drawLine(560, 400, 560, 680);
    // Doors: a leaf and its swing.
    p.setPen(QPen(QColor(120, 124, 132), 2));
    // Qt counts arc angles in sixteenths of a degree, so 90 * 16 is a quarter turn. The square's
    // centre is (260, 340) and its half side 80, which is the length of the leaf drawn next.
    p.drawArc(QRect(180, 260, 160, 160), 0, 90 * 16);
    p.drawLine(QPoint(260, 340), QPoint(260, 260));
    p.setPen(QPen(QColor(70, 80, 96)));
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    // The rectangle loses the lower half of its height, so the name is centred in the upper half:
    // for a room 300 high, in the top 150.
    for (const auto& room : rooms)
        p.drawText(room.r.adjusted(0, 0, 0, -room.r.height() / 2), Qt::AlignCenter,
                   QString::fromLatin1(room.name));
    font.setPixelSize(14);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(40, 340, 1020, 60), Qt::AlignCenter, QStringLiteral("CORRIDOR"));
    // Shelves in the warehouse.
    for (int x = 90; x < 520; x += 90)
        p.fillRect(QRect(x, 470, 40, 170), QColor(196, 182, 160));
    p.end();
    const QString path = QString::fromStdString(folder + "/ground-floor.png");
    plan.save(path, "PNG");
    return path;
}

}  // namespace

// Exit code 2 means wrong usage, 1 a failed start, login, live picture or save, and 0 a picture
// that was live and saved.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: emap_shot OUT.png [SECONDS-TO-STAY-OPEN]\n");
        return 2;
    }
    // Both variables are set before QApplication, which picks its platform plugin when
    // constructed. The last argument 0 keeps a value already in the environment, so a run with xcb
    // still gets its way.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PULSE_SERVER", "unix:/nonexistent-veyra-test", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("Veyra"));
    ui::applyStyle(app);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int stay = argc > 2 ? std::atoi(argv[2]) : 0;

    e2e::SimulatorProcess sim;
    if (!sim.start({"--model", "2", "--name", "Lobby"},
                   "[CHANNEL+1]\nname = Entrance\n[CHANNEL+2]\nname = Office\n[CHANNEL+3]\nname = "
                   "Loading Bay\n"
                   "[ALARMIN+1]\nname = Back Door\n[ALARMOUT+1]\nname = Siren\n"
                   "[EVENT+1]\nat = 2\nkind = alarmIn\nindex = 0\nstate = 1\n")) {
        std::fprintf(stderr, "emap_shot: the simulator did not start\n");
        return 1;
    }
    // Declared after the application and the simulator, so the window is destroyed while both
    // still exist.
    MapWindowFixture f;
    f.open(serverSection("Lobby", sim.port()));
    f.main().showMaximized();
    const int id = f.idOf("Lobby");
    f.main().controller().connectEntry(id);
    // Items below name cameras by index, so a login counts here once the session reports cameras
    // and connecting has ended.
    if (!veyra_qt_test::waitUntil(
            [&] {
                model::ServerEntry* e = f.main().controller().entry(id);
                return e && e->isLoggedIn() && e->session().cameraCount() > 0 && !e->isConnecting();
            },
            20s)) {
        std::fprintf(stderr, "emap_shot: no login\n%s\n", sim.output().c_str());
        return 1;
    }
    CMapFrame* frame = f.maps().newMapFrame();
    frame->newMap(QStringLiteral("Ground floor"), floorPlan(f.folders.data()));
    frame->addServerItem(id, MapItemType::kCamera, 0, QPoint(120, 90));
    CMapBaseItem* office = frame->addServerItem(id, MapItemType::kCamera, 1, QPoint(520, 250));
    frame->setDirection(office, 12);
    CMapBaseItem* bay = frame->addServerItem(id, MapItemType::kCamera, 2, QPoint(600, 560));
    frame->setDirection(bay, 14);
    frame->addServerItem(id, MapItemType::kAlarmIn, 0, QPoint(360, 560));
    frame->addServerItem(id, MapItemType::kAlarmOut, 0, QPoint(520, 360));
    // Nothing here writes this picture file. The new map becomes the current one, so the first is
    // chosen again and the prompt's collected texts are cleared before the shot.
    frame->newMap(QStringLiteral("First floor"),
                  QString::fromStdString(f.folders.dataFile("missing.png")));
    frame->setCurrentMap(frame->group().at(0));
    f.prompt.texts.clear();
    frame->view().setScrollPosition(QPoint(0, 0));
    CMapPane* window = frame->openVideo(id, 0);
    const bool live =
        veyra_qt_test::waitUntil([&] { return window && window->pane().hasPicture(); }, 30s);
    // The result is not kept: a late alarm shows as off in the printed line but does not change
    // the exit code.
    veyra_qt_test::waitUntil([&] { return f.main().controller().entry(id)->alarmInputs[0].active; },
                             10s);
    veyra_qt_test::spin(1500ms);
    const bool saved = f.main().grab().save(out, "PNG");
    std::printf("emap_shot: live picture %s, alarm %s, saved %s\n", live ? "yes" : "no",
                f.main().controller().entry(id)->alarmInputs[0].active ? "on" : "off",
                saved ? out.toLocal8Bit().constData() : "nothing");
    // Flushed before the wait, so a reader on a pipe gets the line while the window stays open.
    std::fflush(stdout);
    if (stay > 0) veyra_qt_test::spin(std::chrono::seconds(stay));
    f.main().setAskOnExit(false);
    return live && saved ? 0 : 1;
}
