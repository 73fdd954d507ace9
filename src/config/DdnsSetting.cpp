/*
 * Carries the dynamic DNS record to and from its section: the switch is handled by hand, while one
 * table drives the texts in both directions, so a row added there is both read and written.
 */
#include "DdnsSetting.h"

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "DDNS";

using D = DdnsSetting;

constexpr TextField<D> kTexts[] = {
    {"server", &D::server, ""}, {"id", &D::id, ""},   {"password", &D::password, ""},
    {"domain", &D::domain, ""}, {"mac", &D::mac, ""},
};

}  // namespace

void DdnsSetting::load(const Zu::IniFile& store) {
    useDdns = readSwitch(store, kSection, "useDdns", false);
    loadFields(store, kSection, *this, kTexts);
}

void DdnsSetting::save(Zu::IniFile& store) const {
    store.setInt(kSection, "useDdns", useDdns ? 1 : 0);
    saveFields(store, kSection, *this, kTexts);
}

}  // namespace DVR
