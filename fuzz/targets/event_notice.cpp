// Event notices (type 82) as a connection reads them: the bytes go through a
// socket pair into the message reader, every notice that arrives whole is
// turned into the event list's row and CSV line, and notices of class 1 are
// read as emergency calls for both server types that send them.
#include <sys/socket.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "events/EventText.h"
#include "foundation/TcpSocket.h"
#include "protocol/EmergencyCall.h"
#include "protocol/MessageReceiver.h"
#include "protocol/MessageTypes.h"

namespace {

// What fits a socket pair's buffer: the input is written before it is read.
constexpr size_t kMaxInput = 96 * 1024;

void useNotice(const protocol::EventNotice& notice) {
    if (notice.text.find('\0') != std::string::npos) fuzz::fail("notice text holds a NUL");
    events::EventRecord record;
    record.serverName = "DVR";
    record.klass = notice.eventClass;
    record.code = notice.code;
    record.time = notice.time;
    record.value = notice.value;
    record.text = notice.text;
    events::csvLine(events::makeRow(record));
    events::makeRow(record, true);
    if (notice.eventClass != 1) return;
    for (const char* type : {"PNL_4100", "Marrowind"}) {
        protocol::EmergencyContext context;
        context.serverType = type;
        for (int i = 0; i < 16; ++i)
            context.settings[size_t(i)] = {i % 5, (i & 1) != 0};
        auto call = protocol::parseEmergencyCall(notice.code, notice.text, context);
        if (!call) continue;
        if (call->channel < 1 || call->channel > 16) fuzz::fail("emergency channel out of range");
        for (int camera : call->cameras)
            if (camera < 0 || camera >= context.cameraCount) fuzz::fail("emergency camera");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) size = kMaxInput;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) fuzz::fail("socketpair");
    int buffer = int(kMaxInput * 2);
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = write(fds[1], data + sent, size - sent);
        if (n <= 0) break;
        sent += size_t(n);
    }
    shutdown(fds[1], SHUT_WR);

    Zu::TcpSocket socket;
    socket.adoptConnected(fds[0]);
    socket.setTimeout(1, 0);
    protocol::MessageReceiver receiver(socket, "EventFuzz");
    for (;;) {
        protocol::MessageHeader header;
        if (receiver.receiveHeader(header) != protocol::HeaderResult::Received) break;
        // Every message is read as a notice: the reader must hold for any type.
        auto notice = receiver.receiveEventNotice(header);
        if (!notice) break;
        useNotice(*notice);
    }
    socket.close();
    close(fds[1]);
    return 0;
}
