#include "protocol/BackupSocketClient.h"

#include <cstdio>

namespace {
constexpr const char* kClassName = "BackupSocketClient";
}  // namespace

BackupSocketClient::BackupSocketClient()
    : SecondarySocketClient(kClassName, protocol::kBackupReceiveMs) {}

BackupSocketClient::~BackupSocketClient() {
    // The connection thread uses `chunk_` and the virtual hooks, so it has to be over before this
    // part of the object is destroyed.
    stop();
    wait();
}

void BackupSocketClient::onLoginResult(const protocol::LoginResult& result) {
    // A refusal reaches both hooks, the text first and then the result; an accepted login reaches
    // only `onBackupLogin`.
    if (!result.accepted) onReport("BackupSocketClient::run", protocol::text::kFailedToLogin);
    onBackupLogin(result);
}

// Connection thread.
bool BackupSocketClient::dispatch(const protocol::MessageHeader& header) {
    switch (header.type) {
        case protocol::type::kBackupList:
            return handleList();
        case protocol::type::kBackupFile:
            return handleFile();
        default:
            return unexpectedType(header);
    }
}

void BackupSocketClient::reportFailure(const char* function, const char* text,
                                       const std::string& cause) {
    if (isStopRequested()) return;  // being stopped: nothing went wrong on the wire
    setEndCause(cause);
    const std::string line = std::string(text) + ": " + cause;
    printf("%s %s\n", function, line.c_str());
    onReport(function, line);
}

bool BackupSocketClient::handleList() {
    const char* function = "BackupSocketClient::onFileList";
    auto r = receiver().receiveFixed(protocol::kBackupListBody);
    protocol::BackupListHeader header;
    if (!r || !protocol::readBackupListHeader(*r, header)) {
        reportFailure(function, protocol::text::kFailedToReceive, receiveFailureCause());
        return false;
    }
    if (const char* busy = protocol::text::backupBusy(header.status)) {
        onReport(function, busy);
        return true;
    }
    if (header.count == 0) {
        onReport(function, protocol::text::kNoData);
        return true;
    }
    if (header.count > protocol::kBackupListCapacity) {
        printf("%s count:%u exceeds the capacity %llu; ending the connection\n", function,
               header.count, static_cast<unsigned long long>(protocol::kBackupListCapacity));
        reportFailure(function, protocol::text::kFailedToReceive,
                      "the recorder announced " + std::to_string(header.count) +
                          " files, more than " + std::to_string(protocol::kBackupListCapacity));
        return false;
    }
    for (uint32_t number = 1; number <= header.count; ++number) {
        auto e = receiver().receiveFixed(protocol::kBackupEntrySize);
        protocol::BackupEntry entry;
        if (!e || !protocol::readBackupEntry(*e, entry)) {
            reportFailure(function, protocol::text::kFailedToReceive, receiveFailureCause());
            return false;
        }
        onFileEntry(entry, header.count, number);
    }
    onReport(function, protocol::text::kListDone);
    return true;
}

bool BackupSocketClient::handleFile() {
    const char* function = "BackupSocketClient::onFile";
    auto r = receiver().receiveFixed(protocol::kBackupFileBody);
    protocol::BackupFileHeader header;
    if (!r || !protocol::readBackupFileHeader(*r, header)) {
        reportFailure(function, protocol::text::kFailedToReceive, receiveFailureCause());
        return false;
    }
    if (const char* busy = protocol::text::backupBusy(header.status)) {
        // Nothing follows a busy answer: the request ends here.
        onReport(function, busy);
        return true;
    }
    onFileBegin(header);
    if (!receivePart(header, header.dataLength, true)) return false;
    if (!receivePart(header, header.indexLength, false)) return false;
    onFileDone(header);
    return true;
}

bool BackupSocketClient::receivePart(const protocol::BackupFileHeader& header, uint32_t length,
                                     bool data) {
    uint64_t left = length;
    while (left > 0) {
        const size_t n = left < chunk_.size() ? size_t(left) : chunk_.size();
        if (!receiver().receive(chunk_.data(), n)) {
            reportFailure(data ? "BackupSocketClient::onData" : "BackupSocketClient::onIndex",
                          data ? protocol::text::kFailedToReceiveData
                               : protocol::text::kFailedToReceiveIndex,
                          receiveFailureCause());
            return false;
        }
        if (data) {
            onDataChunk(chunk_.data(), n, header.id1, header.id2);
        } else {
            onIndexChunk(chunk_.data(), n, header.id1, header.id2);
        }
        left -= n;
    }
    return true;
}
