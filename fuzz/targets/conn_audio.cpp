// The audio connection (login result, audio blocks) fed the recorder's side.
#include "Connection.h"
#include "protocol/AudioSocketClient.h"

namespace {

class FuzzClient : public AudioSocketClient {
  public:
    // Stops and waits here, while the override below still exists; in the base destructor it would
    // already be gone.
    ~FuzzClient() override {
        stop();
        wait();
    }

  protected:
    void onAudioData(const AudioHeader& header, const uint8_t* data, size_t size) override {
        // Checked before the bytes are touched, so a wrong size is reported as such.
        if (size != header.length) fuzz::fail("audio size differs from its header");
        fuzz::touch(data, size);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzClient client;
    // Bounds the wait on a silent connection.
    client.setReceiveLimitForTest(3000);
    fuzz::playConnection(
        data, size,
        [&](int port) { return client.connect("127.0.0.1", port, "admin", "1234", 0x01020304); },
        [&] { client.wait(); });
    return 0;
}
