/*
 * Carries the FTP upload record to and from its section, with the password deciphered on load and
 * enciphered on save. Loading falls back on the record's present values for the schedule fields,
 * then forces port and duration into range. Saving can be refused because of the password, so
 * callers must check its result.
 */
#include "FtpSetting.h"

#include <cstdio>

#include "FieldTable.h"

namespace DVR {

namespace {

constexpr const char* kSection = "FTP";
constexpr int kDefaultPort = 21;
constexpr int kMaxDuration = 99;

using F = FtpSetting;

// These keep their value when missing.
constexpr IntField<F> kInts[] = {
    {"cycleWeek", &F::cycleWeek, 0}, {"port", &F::port, 0},           {"schedule", &F::schedule, 0},
    {"passive", &F::passive, 0},     {"cycleHour", &F::cycleHour, 0}, {"cycleMin", &F::cycleMin, 0},
    {"cycleDate", &F::cycleDate, 0}, {"duration", &F::duration, 0},
};

}  // namespace

void FtpSetting::load(const Zu::IniFile& store) {
    address = store.getString(kSection, "address", "");
    id = store.getString(kSection, "id", "");
    if (!Zu::PasswordCipher::decode(store.getString(kSection, "password", ""), &password))
        printf("FtpSetting::load password cannot be deciphered; kept\n");
    cycleType = store.getString(kSection, "cycleType", cycleType);
    // The field's present value serves as the default, so the zeros in the table's last column
    // play no part here.
    for (const auto& f : kInts)
        this->*f.field = store.getInt(kSection, f.key, this->*f.field);
    // Checked after the loop so that kept values are covered too: port 70000 becomes 21, and a
    // duration of 120 becomes 1, not 99.
    if (port < 1 || port > 65535) port = kDefaultPort;
    if (duration < 1 || duration > kMaxDuration) duration = 1;
}

bool FtpSetting::save(Zu::IniFile& store, PasswordEncoder encode) const {
    std::string cipher;
    // Both password checks come before the first write, so a refusal leaves the section as it was.
    if (!Zu::PasswordCipher::readsBack(password)) {
        printf("FtpSetting::save password has blanks at its ends\n");
        return false;
    }
    if (!encode(password, &cipher, kDocumentPasswordWidth)) {
        printf("FtpSetting::save password cannot be enciphered\n");
        return false;
    }
    store.setString(kSection, "address", address);
    store.setString(kSection, "id", id);
    store.setString(kSection, "password", cipher);
    store.setString(kSection, "cycleType", cycleType);
    saveFields(store, kSection, *this, kInts);
    return true;
}

}  // namespace DVR
