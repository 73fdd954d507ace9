// The command connection's receive loop fed the recorder's side of a whole
// session: whatever arrives, every hook gets buffers it may read, and the
// connection ends when the recorder closes.
#include "Connection.h"
#include "protocol/MessageTypes.h"
#include "protocol/SocketClient.h"

namespace {

class FuzzClient : public SocketClient {
  public:
    ~FuzzClient() override {
        stop();
        wait();
    }

  protected:
    void onLiveFrame(const CDataHdr&, uint16_t, uint8_t* payload, size_t size) override {
        fuzz::touch(payload, size);
    }
    void onRecordMap(const protocol::RecordMap& map) override {
        fuzz::touch(map.map, protocol::kRecordMapBytes);
    }
    void onSearchData(uint8_t, uint8_t, const uint8_t* block, size_t size) override {
        fuzz::touch(block, size);
    }
    void onMessage106(const uint8_t* data, size_t size) override { fuzz::touch(data, size); }
    void onEventNotice(const protocol::EventNotice& notice) override {
        fuzz::touch(notice.text.data(), notice.text.size());
        fuzz::touch(notice.extra.data(), notice.extra.size());
    }
    void onConfiguration() override { configurationText(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzClient client;
    SocketClient::TimeLimits limits;
    limits.receiveMs = 3000;
    limits.uploadMs = 3000;
    limits.recordMapMs = 3000;
    client.setTimeLimitsForTest(limits);
    fuzz::playConnection(
        data, size, [&](int port) { return client.start("127.0.0.1", port, "admin", "1234") == 0; },
        [&] { client.wait(); });
    return 0;
}
