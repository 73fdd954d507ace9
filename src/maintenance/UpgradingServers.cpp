/*
 * Keeps a duplicate-free list of addresses in the order they were added and settles an upgrade
 * result against it.
 */
#include "maintenance/UpgradingServers.h"

#include <algorithm>

#include "maintenance/CDisconnectThread.h"

namespace maintenance {

bool UpgradingServers::contains(const std::string& address) const {
    return std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
}

void UpgradingServers::add(const std::string& address) {
    if (!contains(address)) addresses_.push_back(address);
}

bool UpgradingServers::remove(const std::string& address) {
    auto it = std::find(addresses_.begin(), addresses_.end(), address);
    if (it == addresses_.end()) return false;
    addresses_.erase(it);
    return true;
}

bool postUpgradeDisconnection(UpgradingServers& upgrading, CDisconnectThread& worker,
                              const std::string& address, uint8_t result) {
    // Removal comes before the result is tested, so a 0 result also clears the entry. A second
    // result for the same address finds nothing listed and returns false.
    const bool listed = upgrading.remove(address);
    if (result == 0 || !listed) return false;
    worker.addHost(address);
    return true;
}

}  // namespace maintenance
