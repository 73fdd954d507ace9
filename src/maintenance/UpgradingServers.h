#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maintenance {

class CDisconnectThread;

// The main window's list of the addresses of recorders whose upgrade result
// is awaited without an open upgrade dialog (the dialog was closed while
// waiting). A listed recorder refuses Setup, Search, Disconnect and a second
// Upgrade with "This server is upgrading.". The user-interface thread's.
class UpgradingServers {
  public:
    bool contains(const std::string& address) const;
    // Adds the address once.
    void add(const std::string& address);
    // True when it was listed.
    bool remove(const std::string& address);
    const std::vector<std::string>& addresses() const { return addresses_; }

  private:
    std::vector<std::string> addresses_;
};

// What the main window does with an upgrade result (type 104) that arrives
// while no upgrade dialog is open for that address: the address leaves the
// list, and when the result is not 0 (success, search mode, backup mode — the
// recorder restarts) and the address was listed, the disconnect worker is
// given it. True in that case.
bool postUpgradeDisconnection(UpgradingServers& upgrading, CDisconnectThread& worker,
                              const std::string& address, uint8_t result);

}  // namespace maintenance
