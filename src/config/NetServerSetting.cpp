/*
 * Reads and writes the network services through a table of plain integers, a numbered pair of keys
 * for each push server and one text. On load the table pass comes first and the limits and zero
 * values are corrected afterwards in the members; save writes the members without correcting them.
 */
#include "NetServerSetting.h"

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "NETSERVER";
constexpr int kDefaultPushPort = 6000;

using N = NetServerSetting;

// Both directions walk this table, so a key is spelled once. The last number stands in for a
// missing key and can differ from the struct's initial value: tcpPort then loads as 0, not 5000.
constexpr IntField<N> kInts[] = {
    {"tcpPort", &N::tcpPort, 0},
    {"udpPort", &N::udpPort, 0},
    {"maxConnect", &N::maxConnect, 0},
    {"maxSearch", &N::maxSearch, 0},
    {"size", &N::size, 0},
    {"fps", &N::fps, 0},
    {"quality", &N::quality, 0},
    {"useBandWidth", &N::useBandWidth, 0},
    {"bandWidth", &N::bandWidth, 0},
    {"webSvrPort", &N::webSvrPort, 0},
    {"emergencyDur", &N::emergencyDur, 0},
    {"includeEventGOP", &N::includeEventGOP, 1},
    {"eventImageInterval", &N::eventImageInterval, 0},
    {"broadcast", &N::broadcast, 0},
};

// Numbering starts at 0, so the keys run from "eventPushServer0" to "eventPushServer9".
std::string pushServerKey(int i) {
    return "eventPushServer" + std::to_string(i);
}
std::string pushPortKey(int i) {
    return "eventPushServerPort" + std::to_string(i);
}

}  // namespace

void NetServerSetting::load(const Zu::IniFile& store) {
    loadFields(store, kSection, *this, kInts);
    // Caps the upper end only: 25 becomes 10, while 0 stays 0.
    if (maxConnect > kMaxConnect) maxConnect = kMaxConnect;
    if (maxSearch > kMaxSearch) maxSearch = kMaxSearch;
    if (webSvrPort == 0) webSvrPort = 8080;
    if (eventImageInterval == 0) eventImageInterval = 10;
    for (int i = 0; i < kPushServers; ++i) {
        eventPushServer[size_t(i)] = store.getString(kSection, pushServerKey(i), "");
        // A reference, so that the zero test below corrects the array element itself.
        int& port = eventPushServerPort[size_t(i)];
        port = store.getInt(kSection, pushPortKey(i), 0);
        if (port == 0) port = kDefaultPushPort;
    }
    emergencySvr = textOr(store, kSection, "emergencySvr", "None");
}

void NetServerSetting::save(Zu::IniFile& store) const {
    saveFields(store, kSection, *this, kInts);
    for (int i = 0; i < kPushServers; ++i) {
        store.setString(kSection, pushServerKey(i), eventPushServer[size_t(i)]);
        store.setInt(kSection, pushPortKey(i), eventPushServerPort[size_t(i)]);
    }
    store.setString(kSection, "emergencySvr", emergencySvr);
}

}  // namespace DVR
