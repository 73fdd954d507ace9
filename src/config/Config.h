#pragma once

#include <array>
#include <string>

#include "AlarmIn.h"
#include "AlarmOut.h"
#include "BeepSetting.h"
#include "Camera.h"
#include "CameraKinds.h"
#include "EmailNotify.h"
#include "FtpSetting.h"
#include "HolidaySetting.h"
#include "KeypadSetting.h"
#include "NetworkSetting.h"
#include "ScreenSetting.h"
#include "StorageSetting.h"
#include "SystemSetting.h"
#include "UserTable.h"
#include "foundation/IniFile.h"

namespace DVR {

// The recorder's configuration document "dvr_config": 16 channels with their
// eight camera profiles, 16 alarm inputs and outputs and the recorder-wide
// sections, read from and written to the INI text that the recorder sends
// and takes back. The end-marker section "ZENDFLAG" (endFlag = 1) sorts last,
// so a document that has it arrived whole.
//
// One lives in each command connection: written by the connection's thread
// when a document arrives, read by the user-interface thread. It holds no
// lock of its own.
class Config {
  public:
    static constexpr int kChannels = 16;
    static constexpr int kAlarms = 16;

    // Results of load and loadText.
    static constexpr int kLoaded = 0;
    static constexpr int kBadFile = -1;    // no end marker, or endFlag 0
    static constexpr int kEmptyFile = -2;  // zero bytes
    static constexpr int kNoFile = -3;     // no such file
    // Results of save and saveText.
    static constexpr int kSaved = 0;
    static constexpr int kWriteFailed = -1;    // the file cannot be written
    static constexpr int kInvalidUserId = -2;  // an id in use is empty or holds blanks
    // A password cannot be enciphered, or has blanks at its ends (the document
    // trims them when read, so it would come back changed).
    static constexpr int kPasswordFailed = -3;
    static constexpr int kLineBreak = -4;  // a name or value holds a CR or LF

    // Every record with its defaults; channel i's profiles named "CAM%02d"
    // (i + 1) with audio channel i, alarm outputs "ALARMOUT%02d", alarm inputs
    // "ALARM%02d" linked to their own camera; frame-rate code 1 ("15") for the
    // recording profiles and 2 ("7.5") for the network ones.
    Config();

    // Reads a document file. On any result but kLoaded every record keeps its
    // value.
    int load(const std::string& path);
    // The same from text in memory (a received document); `name` only labels
    // the diagnostic lines.
    int loadText(const std::string& text, const std::string& name = "dvr_config");
    // A received document: false only for a bad document (kBadFile); an empty
    // one keeps the previous records and counts as received.
    bool receive(const std::string& text);

    // Writes the whole document to `path` (mode 0600: it holds enciphered
    // passwords), replacing the file only when the whole text was written.
    int save(const std::string& path, PasswordEncoder encode = &Zu::PasswordCipher::encode) const;
    // The written form, as sent to the recorder: "[SECTION]" and "key = value"
    // lines separated by line feeds, sorted byte-wise, ZENDFLAG last. On any
    // result but kSaved *text is unchanged and nothing may be sent.
    int saveText(std::string* text, PasswordEncoder encode = &Zu::PasswordCipher::encode) const;

    void copy(const Config& other) { *this = other; }
    bool equals(const Config& other) const { return *this == other; }
    bool operator==(const Config&) const = default;

    // Camera profiles and alarms by 0-based channel or number; null when the
    // index is outside 0..15.
    CameraBase* camera(CameraKind kind, int channel);
    const CameraBase* camera(CameraKind kind, int channel) const;
    Camera* camera(int channel);
    const Camera* camera(int channel) const;
    AlarmIn* alarmIn(int index);
    const AlarmIn* alarmIn(int index) const;
    AlarmOut* alarmOut(int index);
    const AlarmOut* alarmOut(int index) const;

    int firstStart = 1;  // section "CONFIG", carried unchanged
    int size = 0;

    SystemSetting system;
    NetworkSetting network;  // with DDNS and NETSERVER
    UserTable users;
    HolidaySetting holiday;
    EmailNotify mail;
    BeepSetting beep;
    ScreenSetting screen;
    StorageSetting storage;
    KeypadSetting keypad;
    FtpSetting ftp;

  private:
    // The eight profiles of one channel, in the order the document reads them.
    struct Channel {
        Camera camera;
        NetCamera netCamera;
        AlarmInCamera alarmInCamera;
        NetAlarmInCamera netAlarmInCamera;
        MotionCamera motionCamera;
        NetMotionCamera netMotionCamera;
        PanicCamera panicCamera;
        NetPanicCamera netPanicCamera;

        std::array<CameraBase*, kCameraKinds> profiles();
        std::array<const CameraBase*, kCameraKinds> profiles() const;
        bool operator==(const Channel&) const = default;
    };

    int loadStore(const Zu::IniFile& store, const std::string& name);
    void readRecords(const Zu::IniFile& store);
    int buildStore(Zu::IniFile* store, PasswordEncoder encode) const;

    std::array<Channel, kChannels> channels_;
    std::array<AlarmOut, kAlarms> alarmOuts_;
    std::array<AlarmIn, kAlarms> alarmIns_;
};

}  // namespace DVR
