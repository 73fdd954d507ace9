/*
 * Maps the mail notification record to its section in three groups: integers and texts go through
 * tables, the per-channel event lists through the shared flag helpers.
 */
#include "EmailNotify.h"

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "EMAILNOTIFY";

using E = EmailNotify;

// The last column applies when a key is missing and is independent of the member initialisers:
// authentication starts as 1 in a new record but loads as 0 without its key.
constexpr IntField<E> kInts[] = {
    {"notify", &E::notify, 0},
    {"authentication", &E::authentication, 0},
    {"smtpPort", &E::smtpPort, 25},
    {"powerUp", &E::powerUp, 0},
    {"hdd", &E::hdd, 0},
    {"duration", &E::duration, 11},
};

constexpr TextField<E> kTexts[] = {
    {"email1", &E::email1, ""}, {"email2", &E::email2, ""}, {"email3", &E::email3, ""},
    {"server", &E::server, ""}, {"id", &E::id, ""},         {"password", &E::password, ""},
};

}  // namespace

void EmailNotify::load(const Zu::IniFile& store) {
    loadFields(store, kSection, *this, kInts);
    loadFields(store, kSection, *this, kTexts);
    // Unlike the table fields, a missing list leaves its flags as they were.
    readEventFlags(store, kSection, alarmIn, motion, videoLoss);
}

void EmailNotify::save(Zu::IniFile& store) const {
    saveFields(store, kSection, *this, kInts);
    saveFields(store, kSection, *this, kTexts);
    writeEventFlags(store, kSection, alarmIn, motion, videoLoss);
}

}  // namespace DVR
