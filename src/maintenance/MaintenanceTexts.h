/*
 * Supplies the wording as compile-time C strings, either complete or with a single "%s" field. A
 * string with a field is a format for formatText, which hands it to snprintf, so the field must
 * stay a "%s" and a literal percent sign would have to be doubled.
 */
#pragma once

// The texts the backup and the firmware upgrade show to the user.
namespace maintenance::text {

// Network backup.
constexpr const char* kBackupTitle = "%s Backup";  // server name
constexpr const char* kSelectFolder = "Select a folder to save the backup files.";
constexpr const char* kDataBackupFailed = "Data backup failed!";
constexpr const char* kIndexBackupFailed = "Idx backup failed!";
constexpr const char* kBackupDone = "Backup done.";
// Used for the data file and the index file alike; the path tells which one failed.
constexpr const char* kCannotCreate = "[%s] Can not create the backup data file.";  // path
constexpr const char* kBackupRequestNotSent = "Failed to send the backup request.";
constexpr const char* kNoBackupConnection = "The backup connection is not open.";
constexpr const char* kMegabytes = "Mb";

// Firmware upgrade.
constexpr const char* kUpgradeTitle = "Upgrade";
constexpr const char* kSelectUpgradeFile = "Select upgrade Kernel or Firmware file.";
constexpr const char* kNoFiles = "No files";
// A path of "/tmp/k.bin" gives "[/tmp/k.bin] is not exist."
constexpr const char* kNotExist = "[%s] is not exist.";  // path
constexpr const char* kAskUpgrade = "Do you want to upgrade?";
constexpr const char* kFailedToUpgrade = "Failed to upgrade";
constexpr const char* kFileSizeZero = "%s filesize is zero";
constexpr const char* kFileTooLarge = "%s is too large";
constexpr const char* kFailedToOpen = "Failed to open %s";
constexpr const char* kTransfer = "Transfer %s file...";
constexpr const char* kReadError = "read %s error";
constexpr const char* kSendError = "send %s error";
constexpr const char* kWaiting = "Upgrading DVR... Please wait.";
constexpr const char* kRestart = "Restart";
// In a Qt button caption the ampersand makes the next letter the shortcut, here Alt+S.
constexpr const char* kStart = "&Start";
constexpr const char* kServerUpgrading = "This server is upgrading.";

}  // namespace maintenance::text
