// The live connection (login result, then frames) fed the recorder's side.
#include "Connection.h"
#include "protocol/LiveSocketClient.h"

namespace {

class FuzzClient : public LiveSocketClient {
  public:
    // Stopped and waited for here, while the override below still exists: once this body ends, a
    // virtual call would reach the base class instead.
    ~FuzzClient() override {
        stop();
        wait();
    }

  protected:
    void onLiveFrame(const CDataHdr& header, uint8_t* payload, size_t size) override {
        // The length handed over must equal the header's own before the payload is touched.
        if (size != header.size()) fuzz::fail("frame size differs from its header");
        fuzz::touch(payload, size);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzClient client;
    // Set before playConnection runs the connect callback.
    client.setReceiveLimitForTest(3000);
    fuzz::playConnection(
        data, size,
        [&](int port) { return client.connect("127.0.0.1", port, "admin", "1234", 0x01020304); },
        [&] { client.wait(); });
    return 0;
}
