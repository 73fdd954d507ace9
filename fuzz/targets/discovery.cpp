// Discovery answers: the input goes as one datagram to the search socket
// (bound to 127.0.0.1), whose worker reads it as a server description and
// lists it. Every datagram with a byte gets its row, with the fields of a
// short answer zero.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "FuzzSupport.h"
#include "foundation/UdpSocket.h"
#include "protocol/MessageTypes.h"
#include "protocol/ServerSearchSocket.h"

namespace {

class FuzzSearch : public ServerSearchSocket {
  public:
    ~FuzzSearch() override {
        stop();
        wait();
    }
    std::mutex lock;
    std::condition_variable arrived;
    int answers = 0;  // guarded by lock
    Answer last;      // guarded by lock

  protected:
    void onAnswer(const Answer& answer) override {
        std::lock_guard<std::mutex> guard(lock);
        ++answers;
        last = answer;
        arrived.notify_all();
    }
};

struct Fixture {
    FuzzSearch search;
    Zu::UdpSocket sender;
    Fixture() {
        if (search.open("127.0.0.1") != 0) fuzz::fail("cannot bind the search socket");
        if (sender.bind("127.0.0.1", 0) != 0) fuzz::fail("cannot bind the sender");
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1024) return 0;
    Fixture& f = fixture();
    int before;
    {
        std::lock_guard<std::mutex> guard(f.search.lock);
        before = f.search.answers;
    }
    if (f.sender.sendTo(data, int(size), "127.0.0.1", f.search.localPort()) != int(size))
        fuzz::fail("cannot send the datagram");
    std::unique_lock<std::mutex> guard(f.search.lock);
    if (!f.search.arrived.wait_for(guard, std::chrono::seconds(5),
                                   [&] { return f.search.answers > before; }))
        fuzz::fail("a datagram was not listed");
    const size_t expected =
        size < protocol::kDiscoveryAnswerSize ? size : protocol::kDiscoveryAnswerSize;
    if (f.search.last.bytes != expected) fuzz::fail("answer length");
    guard.unlock();
    // The list is emptied by the next scan; keep it from growing without end.
    if (f.search.answers % 4096 == 0) f.search.scan("127.0.0.1", f.sender.localPort());
    return 0;
}
