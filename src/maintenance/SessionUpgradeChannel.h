#pragma once

#include <optional>

#include "maintenance/FirmwareUpgrade.h"
#include "protocol/ServerSession.h"
#include "protocol/SocketClient.h"

namespace maintenance {

// The upgrade channel of a ServerSession's command connection: a lease that
// keeps the connection alive and its send lock (SocketClient::SendGuard) from
// begin() to end() or abandon(); abandon() stops the connection. The
// connection's own thread goes on reading meanwhile: an upgrade result (type
// 104) that arrives makes answered() true, and send() stops between two
// pieces of kPiece bytes. One thread.
class SessionUpgradeChannel : public UpgradeChannel {
  public:
    explicit SessionUpgradeChannel(ServerSession& session) : session_(session) {}
    ~SessionUpgradeChannel() override { end(); }

    bool begin() override {
        end();
        lease_.emplace(session_.leaseCommand());
        if (!*lease_ || !(*lease_)->isLoggedIn()) {
            lease_.reset();
            return false;
        }
        guard_.emplace(*lease_->get());
        resultsAtBegin_ = (*lease_)->upgradeResults();
        return true;
    }
    bool announce(uint32_t firmwareSize, uint32_t kernelSize, uint32_t thirdSize) override {
        return guard_ && (*lease_)->sendUpgradeStart(*guard_, firmwareSize, kernelSize, thirdSize);
    }
    bool send(const uint8_t* bytes, size_t size) override {
        if (!guard_) return false;
        for (size_t at = 0; at < size; at += kPiece) {
            if (answered()) return false;
            const size_t n = size - at < kPiece ? size - at : kPiece;
            if (!guard_->send(bytes + at, n)) return false;
        }
        return true;
    }
    bool answered() const override {
        return lease_ && *lease_ && (*lease_)->upgradeResults() != resultsAtBegin_;
    }

    static constexpr size_t kPiece = 16384;
    void abandon() override {
        guard_.reset();
        if (lease_ && *lease_) (*lease_)->stop();
        lease_.reset();
    }
    void end() override {
        guard_.reset();
        lease_.reset();
    }

  private:
    ServerSession& session_;
    std::optional<ServerSession::CommandLease> lease_;  // before guard_: outlives it
    std::optional<SocketClient::SendGuard> guard_;
    unsigned resultsAtBegin_ = 0;
};

}  // namespace maintenance
