// Painting cost of a wall of video panes on the offscreen platform: 16 (4 x 4)
// and 64 (8 x 8) panes in a 1920 x 1080 manager, each holding a decoded
// 704 x 480 picture with its captions, repainted whole again and again, for
// both renderers. Prints "figure NAME VALUE UNIT" lines:
//   display_paint_ms_<renderer>_<N>     one repaint of all N panes (CPU time
//                                       of all threads, best of 3)
//   display_pane_fps_<renderer>_<N>     repaints per second each pane could
//                                       have at that cost (goal: 30 or more)
//   display_lock_us_<renderer>_<N>      mean time a paint holds the pane's
//                                       lock (decoding of that pane waits),
//                                       wall clock: a busy machine adds to it
//   display_lock_max_us_<renderer>_<N>  the longest single hold
// and the same for one 1920 x 1080 pane ("_1"), where the picture grows, and
// for 16 panes without captions ("_16_bare").

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "media/CDataHdr.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kRounds = 3;  // best of

// CPU time of the process (the raster engine scales large pictures on a pool
// of threads); wall-clock time would carry the load of a busy machine.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// One 704 x 480 key frame from the ffmpeg command's libx264, as Annex B.
Bytes keyFrame() {
    const char* cmd =
        "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=704x480:rate=30 "
        "-vf noise=alls=12:allf=t+u -frames:v 1 -c:v libx264 -profile:v baseline -bf 0 "
        "-pix_fmt yuv420p -bsf:v h264_mp4toannexb -f h264 -";
    Bytes out;
    FILE* p = popen(cmd, "r");
    if (!p) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    if (pclose(p) != 0) out.clear();
    return out;
}

bool show(CPane& pane, const Bytes& au, int index) {
    Bytes payload(8 + au.size(), 0);
    std::copy(au.begin(), au.end(), payload.begin() + 8);
    CDataHdr h;
    h.setCh(uint8_t(index % 16));
    h.setType(0x01);
    h.setRes(0);
    h.setEvent(uint16_t(index % 4));
    h.setSize(uint32_t(payload.size()));
    h.setCodec(2);
    h.setTime(1241199587, 250000);
    return pane.framePath().putFrame(2, h, payload.data(), payload.size()) ==
           media::FrameOutcome::kPresented;
}

void run(bool fast, int grid, const Bytes& au, bool captions = true) {
    const char* renderer = fast ? "directdraw" : "gdi";
    CPaneMgr mgr(fast);
    if (mgr.usesDirectDraw() != fast) {
        fprintf(stderr, "renderer %s not available\n", renderer);
        return;
    }
    mgr.resize(1920, 1080);
    mgr.setLayout(grid, 0);
    mgr.show();
    const int panes = grid * grid;
    for (int i = 0; i < panes; ++i) {
        if (!show(*mgr.pane(i), au, i)) {
            fprintf(stderr, "pane %d shows no picture\n", i);
            return;
        }
        if (captions) mgr.pane(i)->setCameraName(QString("Camera %1").arg(i + 1));
    }
    mgr.setShowEvent(captions);
    mgr.setShowDateTime(captions);
    QApplication::processEvents();
    // Each repaint renders every pane of the page into one screen-sized
    // image at its place, as the window system's backing store is painted
    // when each pane asks for a repaint (the manager itself is not painted
    // again: the panes cover it).
    QImage target(mgr.size(), QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&] {
        for (int i = 0; i < panes; ++i)
            mgr.pane(i)->render(&target, mgr.pane(i)->pos());
    };
    for (int i = 0; i < panes; ++i)
        mgr.pane(i)->resetPaintStats();

    // Enough repaints for about half a second of CPU per run.
    const double probeStart = cpuMs();
    repaint();
    const int repaints = std::clamp(int(500 / std::max(0.1, cpuMs() - probeStart)), 10, 400);
    double best = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        const double start = cpuMs();
        for (int i = 0; i < repaints; ++i)
            repaint();
        best = std::min(best, (cpuMs() - start) / repaints);
    }
    std::chrono::nanoseconds held{0}, maxHeld{0};
    uint64_t paints = 0;
    for (int i = 0; i < panes; ++i) {
        const CPane::PaintStats s = mgr.pane(i)->paintStats();
        held += s.lockHeld;
        maxHeld = std::max(maxHeld, s.maxLockHeld);
        paints += s.paints;
    }
    const std::string suffix =
        std::string(renderer) + "_" + std::to_string(panes) + (captions ? "" : "_bare");
    printf("figure display_paint_ms_%s %.2f ms\n", suffix.c_str(), best);
    printf("figure display_pane_fps_%s %.0f fps\n", suffix.c_str(), 1000.0 / best);
    printf("figure display_lock_us_%s %.1f us\n", suffix.c_str(),
           paints ? double(held.count()) / 1e3 / double(paints) : 0.0);
    printf("figure display_lock_max_us_%s %.1f us\n", suffix.c_str(),
           double(maxHeld.count()) / 1e3);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // "--only RENDERER GRID" runs one case (for profiling).
    const bool only = argc == 4 && std::string(argv[1]) == "--only";
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const Bytes au = keyFrame();
    if (au.empty()) {
        fprintf(stderr, "no test stream (is the ffmpeg command installed?)\n");
        return 1;
    }
    if (only) {
        run(std::string(argv[2]) == "directdraw", atoi(argv[3]), au);
        return 0;
    }
    for (bool fast : {false, true}) {
        for (int grid : {4, 8, 1})
            run(fast, grid, au);
        run(fast, 4, au, false);
    }
    return 0;
}
