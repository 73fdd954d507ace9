/*
 * Gives fuzz targets three things: typed values cut from an input's bytes, temporary files, and
 * the server's side of a loopback connection. The folder and the listening socket are made on
 * first use and shared by the whole process. Failing to set up a folder, file or socket ends the
 * process through fail(), while accepting and playing a connection report failure to the caller.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/TcpServer.h"

namespace fuzz {

// Past the end it gives 0 and stays where it is, so a short input still fills every value read
// from it.
uint8_t Input::u8() {
    if (pos_ >= size_) return 0;
    return data_[pos_++];
}

uint16_t Input::u16() {
    // Read in a statement of its own, because the order of two u8() calls within one expression is
    // not fixed. The bytes 0x34 0x12 give 0x1234.
    uint16_t lo = u8();
    return uint16_t(lo | u8() << 8);
}

uint32_t Input::u32() {
    uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
}

std::string Input::text(size_t n) {
    size_t take = n < remaining() ? n : remaining();
    std::string out(reinterpret_cast<const char*>(data_ + pos_), take);
    pos_ += take;
    return out;
}

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veyra-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so pattern holds the real name
        // afterwards.
        if (!mkdtemp(pattern.data())) fail("cannot make a temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& tempFolder() {
    static TempFolder folder;
    return folder.path;
}

std::string writeTempFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = tempFolder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) fail("cannot write a temporary file");
    if (size && fwrite(data, 1, size, f) != size) fail("cannot write a temporary file");
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (fclose(f) != 0) fail("cannot write a temporary file");
    return path;
}

void fail(const char* what) {
    fprintf(stderr, "fuzz finding: %s\n", what);
    fflush(stderr);
    abort();
}

namespace {

Zu::TcpServer& listener() {
    static Zu::TcpServer* server = [] {
        auto* s = new Zu::TcpServer;
        if (s->listen("127.0.0.1", 0, 64) != 0) fail("cannot listen on 127.0.0.1");
        return s;
    }();
    return *server;
}

}  // namespace

LoopbackPeer::LoopbackPeer() = default;

LoopbackPeer& LoopbackPeer::instance() {
    static LoopbackPeer peer;
    listener();
    return peer;
}

int LoopbackPeer::port() const {
    return listener().port();
}

int LoopbackPeer::accept(int timeoutMs) {
    int fd = listener().accept(timeoutMs);
    return fd >= 0 ? fd : -1;
}

bool playAndWaitClosed(int fd, const uint8_t* data, size_t size, int limitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    int flags = fcntl(fd, F_GETFL);
    // Non-blocking, so that one loop can send and receive by turns: a client stuck in sending its
    // answers would not read the rest of the input if nobody took them.
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    size_t sent = 0;
    bool halfClosed = false;
    bool closed = false;
    char sink[65536];
    while (!closed) {
        // True at once for an empty input. Closing only the sending side shows the client the end
        // of the stream while its own bytes can still be received.
        if (!halfClosed && sent == size) {
            shutdown(fd, SHUT_WR);
            halfClosed = true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        // POLLOUT is left out after the half-close, because it would be reported at once each time
        // and keep the loop spinning.
        pollfd p{fd, short(POLLIN | (halfClosed ? 0 : POLLOUT)), 0};
        int ready = poll(&p, 1, int(left.count()));
        if (ready < 0) continue;
        if (ready == 0) break;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = recv(fd, sink, sizeof sink, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) closed = true;
        }
        if (!halfClosed && (p.revents & POLLOUT)) {
            ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) sent += size_t(n);
            // The client has gone: what is left of the input cannot arrive.
            if (n < 0 && errno != EAGAIN && errno != EINTR) sent = size;
        }
    }
    close(fd);
    return closed;
}

}  // namespace fuzz
