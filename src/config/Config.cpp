/*
 * Holds the recorder's whole configuration and moves it between memory and an INI document. The
 * constructor numbers the records and sets their defaults. Loading from a file or from text ends
 * in loadStore, which demands the end marker before it changes a member. Both ways of saving first
 * build a complete store and pass it on only if no check refused it, so a refusal leaves the old
 * file or the caller's text untouched.
 */
#include "Config.h"

#include <sys/stat.h>

#include <cstdio>

#include "CodeText.h"

namespace DVR {

namespace {

constexpr const char* kHeaderSection = "CONFIG";
// The marker is set as the last step of building a store and tested as the first step of reading
// one; a document without it is rejected as a whole.
constexpr const char* kEndSection = "ZENDFLAG";
constexpr const char* kEndKey = "endFlag";

// The recorder records 240 frames per second and streams 120, shared evenly by
// its 16 channels; each profile starts at the rate code of its share.
constexpr double kRecordingBudget = 240;
constexpr double kNetworkBudget = 120;

std::string numbered(const char* prefix, int number) {
    char text[32];
    // Pads to two digits: prefix "CAM" with 1 gives "CAM01", with 16 "CAM16". Callers add 1 to
    // their zero-based index.
    snprintf(text, sizeof text, "%s%02d", prefix, number);
    return text;
}

bool isNetworkKind(CameraKind kind) {
    return kind == CameraKind::NetCamera || kind == CameraKind::NetAlarmInCamera ||
           kind == CameraKind::NetMotionCamera || kind == CameraKind::NetPanicCamera;
}

}  // namespace

// The order must match CameraKind, because camera() and the constructor use the enum's value as
// the position in this array.
std::array<CameraBase*, kCameraKinds> Config::Channel::profiles() {
    return {&camera,       &netCamera,       &alarmInCamera, &netAlarmInCamera,
            &motionCamera, &netMotionCamera, &panicCamera,   &netPanicCamera};
}

std::array<const CameraBase*, kCameraKinds> Config::Channel::profiles() const {
    return {&camera,       &netCamera,       &alarmInCamera, &netAlarmInCamera,
            &motionCamera, &netMotionCamera, &panicCamera,   &netPanicCamera};
}

Config::Config() {
    // With 16 channels the shares are 240 / 16 = 15, which is code 1, and 120 / 16 = 7.5, which is
    // code 2. A budget whose share is not exactly one of the known rates would give -1.
    const int recordingCode = frameRateCode(kRecordingBudget / kChannels);
    const int networkCode = frameRateCode(kNetworkBudget / kChannels);
    for (int i = 0; i < kChannels; ++i) {
        auto profiles = channels_[size_t(i)].profiles();
        for (int k = 0; k < kCameraKinds; ++k) {
            CameraBase* profile = profiles[size_t(k)];
            profile->setIndex(i);
            profile->name = numbered("CAM", i + 1);
            profile->audioChannel = i;
            // Replaces the code chosen by the profile's own constructor: recording profiles go
            // from 0 (30 per second) to 1 (15 per second), network profiles stay at 2.
            profile->fps = isNetworkKind(CameraKind(k)) ? networkCode : recordingCode;
        }
    }
    for (int j = 0; j < kAlarms; ++j) {
        AlarmOut& out = alarmOuts_[size_t(j)];
        out.name = numbered("ALARMOUT", j + 1);
        out.setIndex(j);
        AlarmIn& in = alarmIns_[size_t(j)];
        in.name = numbered("ALARM", j + 1);
        in.setIndex(j);
        // An input starts out linked to the camera of the same number, so kAlarms must not exceed
        // the length of linkCamera.
        in.linkCamera[size_t(j)] = 1;
    }
}

CameraBase* Config::camera(CameraKind kind, int channel) {
    const int k = int(kind);
    // A cast can give the enum a value outside its list, so the kind is tested like the channel;
    // if either is out of range the result is null.
    if (channel < 0 || channel >= kChannels || k < 0 || k >= kCameraKinds) return nullptr;
    return channels_[size_t(channel)].profiles()[size_t(k)];
}

const CameraBase* Config::camera(CameraKind kind, int channel) const {
    // The cast only borrows the lookup of the other overload, which modifies nothing, and the
    // result becomes const again on return. The const accessors below work the same way.
    return const_cast<Config*>(this)->camera(kind, channel);
}

Camera* Config::camera(int channel) {
    return channel >= 0 && channel < kChannels ? &channels_[size_t(channel)].camera : nullptr;
}

const Camera* Config::camera(int channel) const {
    return const_cast<Config*>(this)->camera(channel);
}

AlarmIn* Config::alarmIn(int index) {
    return index >= 0 && index < kAlarms ? &alarmIns_[size_t(index)] : nullptr;
}

const AlarmIn* Config::alarmIn(int index) const {
    return const_cast<Config*>(this)->alarmIn(index);
}

AlarmOut* Config::alarmOut(int index) {
    return index >= 0 && index < kAlarms ? &alarmOuts_[size_t(index)] : nullptr;
}

const AlarmOut* Config::alarmOut(int index) const {
    return const_cast<Config*>(this)->alarmOut(index);
}

int Config::load(const std::string& path) {
    struct stat info;
    // Tested before reading so that a missing file and an empty one get their own result codes;
    // the end marker test alone could not tell them from a damaged file.
    if (::stat(path.c_str(), &info) != 0) {
        printf("Config::load '%s' file not found.\n", path.c_str());
        return kNoFile;
    }
    if (info.st_size == 0) {
        printf("Config::load '%s' file size zero.\n", path.c_str());
        return kEmptyFile;
    }
    Zu::IniFile store;
    store.read(path);  // a damaged file shows as a missing end marker
    return loadStore(store, path);
}

int Config::loadText(const std::string& text, const std::string& name) {
    if (text.empty()) {
        printf("Config::load '%s' file size zero.\n", name.c_str());
        return kEmptyFile;
    }
    Zu::IniFile store;
    store.parse(text);
    return loadStore(store, name);
}

bool Config::receive(const std::string& text) {
    // Only a text without its end marker gives false. An empty text gives true and leaves the
    // configuration as it was.
    return loadText(text) != kBadFile;
}

int Config::loadStore(const Zu::IniFile& store, const std::string& name) {
    // A missing marker and a marker of 0 are treated alike. No member has changed yet, so after a
    // rejected document the current settings are still complete.
    if (store.getInt(kEndSection, kEndKey, 0) == 0) {
        printf("Config::load '%s' bad file.\n", name.c_str());
        return kBadFile;
    }
    readRecords(store);
    return kLoaded;
}

void Config::readRecords(const Zu::IniFile& store) {
    firstStart = store.getInt(kHeaderSection, "firstStart", 0);
    size = store.getInt(kHeaderSection, "size", 0);
    // Records are loaded over their present values, not over fresh defaults. A profile code absent
    // from the document therefore keeps what it held before, so the result can depend on the
    // earlier state.
    for (Channel& channel : channels_)
        for (CameraBase* profile : channel.profiles())
            profile->load(store);
    for (AlarmOut& out : alarmOuts_)
        out.load(store);
    for (AlarmIn& in : alarmIns_)
        in.load(store);
    system.load(store);
    network.load(store);
    users.load(store);
    holiday.load(store);
    screen.load(store);
    storage.load(store);
    mail.load(store);
    beep.load(store);
    keypad.load(store);
    ftp.load(store);
}

// Fills the store with all records or returns the reason for stopping. After a refusal the store
// may be partly filled, so callers must drop it and not write it out.
int Config::buildStore(Zu::IniFile* store, PasswordEncoder encode) const {
    // Refuse before anything is written: an id that is empty or holds blanks
    // would shift the user lists against each other.
    if (users.invalidSlot() >= 0) {
        printf("Config::save refused: a user id is empty or holds blanks\n");
        return kInvalidUserId;
    }
    // The document's values are trimmed when read: a password with blanks at
    // its ends would come back changed.
    if (!Zu::PasswordCipher::readsBack(mail.password) ||
        !Zu::PasswordCipher::readsBack(network.ddns.password)) {
        printf("Config::save refused: a password has blanks at its ends\n");
        return kPasswordFailed;
    }
    store->setInt(kHeaderSection, "firstStart", firstStart);
    store->setInt(kHeaderSection, "size", size);
    for (const Channel& channel : channels_)
        for (const CameraBase* profile : channel.profiles())
            profile->save(*store);
    for (const AlarmOut& out : alarmOuts_)
        out.save(*store);
    for (const AlarmIn& in : alarmIns_)
        in.save(*store);
    system.save(*store);
    network.save(*store);
    // Unlike the other records, these two take the encoder and can fail. If the users fail, ftp is
    // not tried, and what is already in the store goes no further.
    if (!users.save(*store, encode) || !ftp.save(*store, encode)) {
        printf("Config::save refused: a password cannot be stored\n");
        return kPasswordFailed;
    }
    holiday.save(*store);
    screen.save(*store);
    storage.save(*store);
    mail.save(*store);
    beep.save(*store);
    keypad.save(*store);
    store->setInt(kEndSection, kEndKey, 1);
    // A line break would add lines, even sections, to the document.
    if (store->hasLineBreaks()) {
        printf("Config::save refused: a name or value holds a line break\n");
        return kLineBreak;
    }
    return kSaved;
}

int Config::save(const std::string& path, PasswordEncoder encode) const {
    Zu::IniFile store;
    const int built = buildStore(&store, encode);
    if (built != kSaved) return built;
    // Mode 0600 lets only the file's owner read and write it, since the document carries
    // passwords.
    return store.write(path, 0600) == 0 ? kSaved : kWriteFailed;
}

// The pointer must not be null; on success its string is replaced, not appended to.
int Config::saveText(std::string* text, PasswordEncoder encode) const {
    Zu::IniFile store;
    const int built = buildStore(&store, encode);
    if (built != kSaved) return built;
    *text = store.toText();
    return kSaved;
}

}  // namespace DVR
