// veyra-dvrsim-cpu: measures what serving costs the simulator. It starts
// veyra-dvrsim (16 cameras of 704x480 at 30 frames per second unless a
// scenario says otherwise), logs in as a client, asks for every channel,
// waits until all of them flow, and then reads the simulator's CPU time from
// /proc/<pid>/stat over the measuring time. Prints "figure NAME VALUE UNIT".
//
//   veyra-dvrsim-cpu [--sim PATH] [--seconds S] [--scenario FILE]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TcpSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// utime + stime of a process, in clock ticks; -1 when unreadable.
long long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name in field 2 may itself hold spaces and parentheses, so the fields are
    // counted from the last ')'. Skipping two characters lands on field 3, the state; utime is
    // field 14 and stime field 15.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::atoll(f.c_str());
        if (i == 15) stime = std::atoll(f.c_str());
    }
    return utime + stime;
}

bool readAll(Zu::TcpSocket& s, uint8_t* out, size_t n) {
    // Succeeds only if all n bytes came; a time limit or a closed stream gives false.
    return n == 0 || s.recvPacket(out, unsigned(n)) == int(n);
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Builds the 46-byte login request: type 3, the user name from byte 2, the password from byte 22,
// and the login id in bytes 42 to 45 with the high byte first. The command connection sends id 0;
// the live connection sends the id it was given.
std::vector<uint8_t> login(uint32_t id) {
    std::vector<uint8_t> b(46, 0);
    b[0] = 3;
    memcpy(&b[2], "Admin", 5);
    memcpy(&b[22], "00000000", 8);
    for (int i = 0; i < 4; ++i)
        b[size_t(42 + i)] = uint8_t(id >> (24 - 8 * i));
    return b;
}

// Reads messages until one of `type`; its bytes after the header go to *body.
bool readUntil(Zu::TcpSocket& s, uint8_t type, std::vector<uint8_t>* body) {
    // Other known messages on the way are read and dropped, and the bound of 100 keeps a stream
    // without the wanted type from holding the caller forever.
    for (int i = 0; i < 100; ++i) {
        uint8_t h[2];
        if (!readAll(s, h, 2)) return false;
        size_t fixed = 0;
        // Nonzero only marks a type with a variable part; its length is the first four bytes of
        // the body. The sizes below leave out the 2-byte header.
        size_t lengthAt = 0;
        switch (h[0]) {
            case 2:
                fixed = 42;
                break;
            case 4:
                fixed = 26;
                break;
            case 6:
                fixed = 4;
                lengthAt = 1;
                break;
            case 22:
                fixed = 1;
                break;
            default:
                // The size of any other type is not known here, so the reader would lose its place
                // in the stream.
                return false;
        }
        body->assign(fixed, 0);
        if (!readAll(s, body->data(), fixed)) return false;
        if (lengthAt) {
            const uint32_t n = be32(body->data());
            body->resize(fixed + n);
            if (!readAll(s, body->data() + fixed, n)) return false;
        }
        if (h[0] == type) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sim;
    std::string scenario;
    double seconds = 20;
    {
        // The simulator beside this program, unless named.
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0)
            sim = std::string(self, size_t(n)).substr(0, std::string(self).rfind('/')) +
                  "/veyra-dvrsim";
    }
    // Options are taken in pairs of name and value; an unknown name is skipped together with its
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--sim")
            sim = argv[i + 1];
        else if (a == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (a == "--scenario")
            scenario = argv[i + 1];
    }
    // A write to a connection the simulator has closed then fails with an error and does not kill
    // this program, which still has to stop its child.
    signal(SIGPIPE, SIG_IGN);

    int out[2];
    if (pipe(out) != 0) return 1;
    const auto launched = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        // Port 0 lets the system choose free ports, so a run does not clash with another recorder;
        // the chosen ones are read from the first output line.
        std::vector<const char*> args = {sim.c_str(), "--port", "0", "--discovery-port", "0"};
        if (!scenario.empty()) args.insert(args.end(), {"--scenario", scenario.c_str()});
        args.push_back(nullptr);
        execv(sim.c_str(), const_cast<char* const*>(args.data()));
        // Reached only if execv fails. _exit leaves the parent's buffered output and exit handlers
        // alone.
        _exit(127);
    }
    // The parent has to give up its write end, or the read below would never see the end of the
    // pipe if the child died without printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    const double startMs =
        std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
    int port = 0, discovery = 0;
    char host[64];
    // The field width of 63 leaves room for the terminator in host. All three values must be
    // found, so any other first line counts as a failed start.
    if (sscanf(line.c_str(), "veyra-dvrsim listening on %63[^:]:%d discovery %d", host, &port,
               &discovery) != 3) {
        fprintf(stderr, "veyra-dvrsim-cpu: the simulator did not start (%s)\n", sim.c_str());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    printf("figure dvrsim_start_to_listening %.1f ms\n", startMs);

    int rc = 1;
    Zu::TcpSocket command, live;
    std::vector<uint8_t> body;
    command.create();
    live.create();
    command.setTimeout(10, 0);
    live.setTimeout(10, 0);
    // From here ok chains the steps: once one fails, the later ones are skipped, and body is
    // looked at only after readUntil() filled it.
    bool ok = command.connectToHost("127.0.0.1", port) == 0;
    const auto request = login(0);
    ok = ok && command.sendPacket(request.data(), 46) == 46 && readUntil(command, 4, &body) &&
         body[20] != 0;
    // In the login result, byte 20 of the body tells acceptance and bytes 22 to 25 hold the login
    // id.
    const uint32_t id = ok ? be32(&body[22]) : 0;
    const auto secondary = login(id);
    // The live connection is taken on the port after the command port and joins the session by its
    // id.
    ok = ok && live.connectToHost("127.0.0.1", port + 1) == 0 &&
         live.sendPacket(secondary.data(), 46) == 46;
    uint8_t h[25];
    ok = ok && readAll(live, h, 2) && h[0] == 4 && readAll(live, h, 26) && h[20] != 0;
    // Type 21 with channel 0 asks for all channels at once, on the command connection; the frames
    // arrive on the live one.
    const uint8_t all[3] = {21, 0, 0};
    ok = ok && command.sendPacket(all, 3) == 3;
    if (ok) {
        // Wait for every channel (their media is built on first demand).
        std::vector<uint8_t> payload;
        std::set<int> flowing;
        const auto warmEnd = Clock::now() + std::chrono::seconds(120);
        // Reads one frame: a 25-byte header of type 26 with the channel in byte 2 and the payload
        // length in bytes 21 to 24, then the payload.
        auto frame = [&]() {
            if (!readAll(live, h, 25) || h[0] != 26) return false;
            payload.resize(be32(h + 21));
            return readAll(live, payload.data(), payload.size());
        };
        // Ends at 16 different channels or after 120 s, in which case it goes on with the channels
        // it has. The clock is looked at only between frames.
        while (ok && flowing.size() < 16 && Clock::now() < warmEnd) {
            ok = frame();
            flowing.insert(h[2]);
        }
        // 480 frames are one second of 16 channels at 30 frames per second.
        for (int i = 0; ok && i < 480; ++i)  // let the stream settle for a second
            ok = frame();
        // Ticks and clock are read side by side at both ends, so that the start-up cost and the
        // media building stay out of the figures.
        const long long ticks0 = cpuTicks(pid);
        const auto t0 = Clock::now();
        long long frames = 0, bytes = 0;
        while (ok && Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
            ok = frame();
            // A failed read is counted too, but ok is then false and no figures are printed.
            ++frames;
            bytes += 25 + static_cast<long long>(payload.size());
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const long long ticks1 = cpuTicks(pid);
        if (ok && ticks0 >= 0 && ticks1 >= 0) {
            // 400 ticks at 100 ticks per second over 20 s give 0.2, printed as 20.00 %. One fully
            // used core is 100 %, so several busy threads can exceed that.
            const double cpu = double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK)) / elapsed;
            printf("figure dvrsim_cpu_16ch_704x480_30fps %.2f %%\n", 100.0 * cpu);
            printf("figure dvrsim_frames_served %.1f frames/s\n", double(frames) / elapsed);
            // Frame headers are included: 50000000 bytes in 20 s give 20.00 Mbit/s.
            printf("figure dvrsim_bitrate_served %.2f Mbit/s\n",
                   8.0 * double(bytes) / elapsed / 1e6);
            rc = 0;
        }
    }
    if (rc != 0) fprintf(stderr, "veyra-dvrsim-cpu: the session with the simulator failed\n");
    command.close();
    live.close();
    kill(pid, SIGTERM);
    int status = 0;
    // Collects the child's exit, so the program does not return while the simulator is still
    // shutting down.
    waitpid(pid, &status, 0);
    return rc;
}
