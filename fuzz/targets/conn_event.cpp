// The event connection (login result, event notices, alarm states) fed the
// recorder's side, with the emergency settings of a Marrowind or PNL_4100
// server so that emergency calls are read too.
#include "Connection.h"
#include "protocol/EventMsgSocketClient.h"

namespace {

class FuzzClient : public EventMsgSocketClient {
  public:
    ~FuzzClient() override {
        stop();
        wait();
    }

  protected:
    void onEventNotice(const protocol::EventNotice& notice) override {
        fuzz::touch(notice.text.data(), notice.text.size());
        fuzz::touch(notice.extra.data(), notice.extra.size());
    }
    void onEmergencyCall(const protocol::EventNotice&,
                         const protocol::EmergencyCall& call) override {
        if (call.channel < 1 || call.channel > 16) fuzz::fail("emergency channel out of range");
        for (int camera : call.cameras)
            if (camera < 0 || camera >= 16) fuzz::fail("emergency camera out of range");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzClient client;
    client.setReceiveLimitForTest(3000);
    protocol::EmergencyContext context;
    context.serverType = (size & 1) ? "Marrowind" : "PNL_4100";
    context.cameraCount = 8;
    for (size_t i = 0; i < context.settings.size(); ++i)
        context.settings[i] = {int(i % 4), i % 2 == 0};
    client.setEmergencyContext(context);
    fuzz::playConnection(
        data, size,
        [&](int port) { return client.connect("127.0.0.1", port, "admin", "1234", 0x01020304); },
        [&] { client.wait(); });
    return 0;
}
