// The backup connection (login result, file lists, files in chunks) fed the
// recorder's side: chunks are at most a chunk long and add up to the parts the
// file header announced.
#include "Connection.h"
#include "protocol/BackupSocketClient.h"

namespace {

class FuzzClient : public BackupSocketClient {
  public:
    // Waiting must finish before this class's counters and overrides are destroyed.
    ~FuzzClient() override {
        stop();
        wait();
    }

  protected:
    void onFileBegin(const protocol::BackupFileHeader& header) override {
        file_ = header;
        // Both counts restart with each file, since one connection may carry several.
        data_ = index_ = 0;
    }
    void onDataChunk(const uint8_t* bytes, size_t length, uint32_t, uint32_t) override {
        chunk(bytes, length, &data_, file_.dataLength);
    }
    void onIndexChunk(const uint8_t* bytes, size_t length, uint32_t, uint32_t) override {
        chunk(bytes, length, &index_, file_.indexLength);
    }
    void onFileDone(const protocol::BackupFileHeader& header) override {
        // Catches parts that fell short; chunk already catches any excess as it arrives.
        if (data_ != header.dataLength || index_ != header.indexLength)
            fuzz::fail("a file done before its parts arrived whole");
    }
    void onFileEntry(const protocol::BackupEntry&, uint32_t count, uint32_t number) override {
        // Entries count from 1, so a list of 2 allows 1 and 2 but not 0 or 3.
        if (number < 1 || number > count) fuzz::fail("entry number outside its list");
    }

  private:
    // Shared by both parts, each with its own running total. If 300 bytes are announced, chunks
    // may bring the total to 300, but 301 fails at once.
    static void chunk(const uint8_t* bytes, size_t length, uint64_t* got, uint32_t announced) {
        if (length > protocol::kBackupChunk) fuzz::fail("chunk longer than a chunk");
        fuzz::touch(bytes, length);
        *got += length;
        if (*got > announced) fuzz::fail("more bytes than the part announced");
    }
    protocol::BackupFileHeader file_;
    // 64 bits wide, so adding a chunk cannot wrap past the 32-bit announced length and hide an
    // excess.
    uint64_t data_ = 0;
    uint64_t index_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzClient client;
    client.setReceiveLimitForTest(1000);
    fuzz::playConnection(
        data, size,
        [&](int port) { return client.connect("127.0.0.1", port, "admin", "1234", 0x01020304); },
        [&] { client.wait(); });
    return 0;
}
