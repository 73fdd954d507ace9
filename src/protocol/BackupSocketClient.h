#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/BackupMessages.h"
#include "protocol/SecondarySocketClient.h"

// The backup connection (port + 4): after its login it receives the answers
// to the backup requests that go out on the command connection — the file
// list (type 140) and the files (type 142, the data part and then the index
// part) — and hands them to its hooks. The wait limit is 2 seconds for the
// connect, for the login's answer and for each part of a message: a part
// that does not arrive whole within it is reported with its cause ("Failed to
// receive data: a message did not arrive whole within 2 seconds", "Failed to
// receive: the recorder closed the connection") and ends the connection,
// since the stream can no longer be followed. Silence between messages keeps
// it. A refused login reports "Failed to login".
//
// A busy answer (status 1 backup mode, 2 search mode) is reported and carries
// nothing more: no entries or parts are read after it. A list that announces
// more than kBackupListCapacity entries ends the connection.
//
// Every hook runs on the connection's thread. A subclass that overrides hooks
// must call `stop()` and `wait()` in its own destructor.
class BackupSocketClient : public SecondarySocketClient {
  public:
    BackupSocketClient();
    ~BackupSocketClient() override;

  protected:
    bool dispatch(const protocol::MessageHeader& header) override;
    // Reports "Failed to login" for a refusal, then onBackupLogin.
    void onLoginResult(const protocol::LoginResult& result) final;

    // Hooks, on the connection's thread.
    virtual void onBackupLogin(const protocol::LoginResult&) {}
    // A text for the user: the busy states, "No Data!", "Done." after the last
    // entry of a list, and the failures. `function` names the reporting step
    // for diagnostics.
    virtual void onReport(const char* /*function*/, const std::string& /*text*/) {}
    // Entry `number` (1 to count) of a list answer.
    virtual void onFileEntry(const protocol::BackupEntry&, uint32_t /*count*/,
                             uint32_t /*number*/) {}
    // The fixed part of a file answer with a normal status, before its parts.
    virtual void onFileBegin(const protocol::BackupFileHeader&) {}
    // At most kBackupChunk bytes of the data or index part; the bytes are valid
    // during the call only.
    virtual void onDataChunk(const uint8_t* /*bytes*/, size_t /*length*/, uint32_t /*id1*/,
                             uint32_t /*id2*/) {}
    virtual void onIndexChunk(const uint8_t* /*bytes*/, size_t /*length*/, uint32_t /*id1*/,
                              uint32_t /*id2*/) {}
    // Both parts of the file have arrived whole.
    virtual void onFileDone(const protocol::BackupFileHeader&) {}

  private:
    bool handleList();
    bool handleFile();
    // Reads one part in chunks; false (after the report) when it is cut short.
    bool receivePart(const protocol::BackupFileHeader& header, uint32_t length, bool data);
    // Reports "TEXT: CAUSE" unless the connection is being stopped; the cause
    // is also the connection's end cause.
    void reportFailure(const char* function, const char* text, const std::string& cause);

    std::array<uint8_t, protocol::kBackupChunk> chunk_{};  // connection thread
};
