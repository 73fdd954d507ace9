/*
 * Stores the interface's own values and passes the same store on to the DDNS and network-service
 * members, so one call covers three sections.
 */
#include "NetworkSetting.h"

namespace DVR {

namespace {

constexpr const char* kSection = "NETWORK";

struct AddressField {
    const char* key;
    uint32_t NetworkSetting::*field;
};

// Load and save both walk this table, so a further address needs a member and one row here.
constexpr AddressField kAddresses[] = {
    {"ip", &NetworkSetting::ip},         {"gateway", &NetworkSetting::gateway},
    {"subnet", &NetworkSetting::subnet}, {"dns1", &NetworkSetting::dns1},
    {"dns2", &NetworkSetting::dns2},
};

}  // namespace

void NetworkSetting::load(const Zu::IniFile& store) {
    // The fallback handed over is 0, not the address the struct starts with.
    for (const auto& a : kAddresses)
        this->*a.field = readAddress(store, kSection, a.key, 0);
    usedhcp = store.getInt(kSection, "usedhcp", 0);
    useUpnpNatTraverse = store.getInt(kSection, "use_upnp_nat_traverse", 0);
    ddns.load(store);
    netServer.load(store);
}

void NetworkSetting::save(Zu::IniFile& store) const {
    for (const auto& a : kAddresses)
        writeAddress(store, kSection, a.key, this->*a.field);
    store.setInt(kSection, "usedhcp", usedhcp);
    store.setInt(kSection, "use_upnp_nat_traverse", useUpnpNatTraverse);
    ddns.save(store);
    netServer.save(store);
}

}  // namespace DVR
