// Veyra.conf as a user's disk may hold it: a link, something unreadable, a
// file far too large, one cut short, and the leftovers of a save cut short.
// Nothing is written through, nothing the user had is lost, and the user is
// told once what happened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "foundation/PasswordCipher.h"
#include "shell/AppSettings.h"
#include "shell/SettingsFile.h"
#include "support/qt/QtTestSupport.h"

namespace {

using veyra_qt_test::Folders;
using veyra_test::readFile;
using veyra_test::writeFile;

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

std::string encoded(const std::string& password) {
    std::string hex;
    EXPECT_TRUE(Zu::PasswordCipher::encode(password, &hex));
    return hex;
}

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = folders_.settingsFile();
        QDir().mkpath(QFileInfo(path_).absolutePath());
    }
    // A whole file as the program writes it, with a layout and the login.
    std::string goodFile() {
        {
            AppSettings settings;
            settings.setText("LastLoginUser", "Night shift");
            settings.setNumber("AutoLogin", 1);
            settings.setText("InputUserPasswd", encoded("0000"));
            settings.setLayout(QStringLiteral("NormalLayout"), QByteArray("\x00\x01\xFFlayout", 9));
        }
        return readFile(local(path_));
    }

    Folders folders_;
    QString path_;
};

TEST_F(SettingsFileTest, ValuesSurviveARestartAndAnUnchangedSessionWritesNothing) {
    const std::string text = goodFile();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("0000"), std::string::npos) << "the password is enciphered";
    EXPECT_EQ(statOf(local(path_)).st_mode & 0777, 0600u);
    const struct stat before = statOf(local(path_));
    {
        AppSettings settings;
        EXPECT_TRUE(settings.problem().isEmpty()) << settings.problem().toStdString();
        EXPECT_EQ(settings.text("LastLoginUser"), "Night shift");
        EXPECT_EQ(settings.number("AutoLogin"), 1);
        EXPECT_EQ(settings.layout(QStringLiteral("NormalLayout")), QByteArray("\x00\x01\xFFlayout", 9));
        settings.setNumber("AutoLogin", 1);  // the same value again
    }
    const struct stat after = statOf(local(path_));
    EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten at exit";
}

// A file that QSettings itself wrote (an earlier version of the program)
// reads as it is.
TEST_F(SettingsFileTest, AFileQSettingsWroteReadsAsItIs) {
    {
        QSettings old(path_, QSettings::IniFormat);
        old.setValue(QStringLiteral("Login/LastLoginUser"), QStringLiteral("Gate \u00e9"));
        old.setValue(QStringLiteral("ScreenMode/FullScreen"), 1);
        old.setValue(QStringLiteral("Settings/NormalLayout"), QByteArray("\x00\x02zz", 4));
    }
    AppSettings settings;
    EXPECT_TRUE(settings.problem().isEmpty()) << settings.problem().toStdString();
    EXPECT_EQ(settings.text("LastLoginUser"), "Gate \xC3\xA9");
    EXPECT_TRUE(settings.fullScreen());
    EXPECT_EQ(settings.layout(QStringLiteral("NormalLayout")), QByteArray("\x00\x02zz", 4));
}

TEST_F(SettingsFileTest, ALinkIsReadButNeverWrittenThrough) {
    const std::string target = folders_.dataFile("passwd-copy");
    ASSERT_TRUE(writeFile(target, "[Login]\nLastLoginUser=root\n"));
    ASSERT_EQ(symlink(target.c_str(), local(path_).c_str()), 0);
    const mode_t mode = statOf(target).st_mode;
    {
        AppSettings settings;
        EXPECT_TRUE(settings.problem().contains(QStringLiteral("is a symbolic link")))
            << settings.problem().toStdString();
        EXPECT_FALSE(settings.isWritable());
        EXPECT_EQ(settings.text("LastLoginUser"), "root");
        settings.setText("LastLoginUser", "intruder");
        EXPECT_FALSE(settings.sync());
    }
    EXPECT_EQ(readFile(target), "[Login]\nLastLoginUser=root\n");
    EXPECT_EQ(statOf(target).st_mode, mode) << "not made private either";
    EXPECT_TRUE(S_ISLNK(statOf(local(path_)).st_mode)) << "the link stays";
}

// Works as root too: a folder cannot be read as a file by anyone.
TEST_F(SettingsFileTest, WhatCannotBeReadOrIsFarTooLargeIsKeptAndNotWritten) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         "cannot be read (it is a folder)"},
        {"100 MB of junk",
         [](const std::string& p) {
             std::string junk(100 * 1000 * 1000, '\0');
             for (size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 2654435761u >> 13);
             ASSERT_TRUE(writeFile(p, junk));
         },
         "larger than any settings file can be (at most 4 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rmdir(local(path_).c_str());
        unlink(local(path_).c_str());
        c.make(local(path_));
        const struct stat before = statOf(local(path_));
        {
            AppSettings settings;
            EXPECT_TRUE(settings.problem().contains(QString::fromLatin1(c.says)))
                << settings.problem().toStdString();
            EXPECT_TRUE(settings.problem().contains(QStringLiteral("kept as it is")));
            EXPECT_EQ(settings.text("LastLoginUser"), "") << "the defaults";
            settings.setLayout(QStringLiteral("NormalLayout"), QByteArray("new"));
        }
        const struct stat after = statOf(local(path_));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// A file its user may not read. Root reads anything: the check then runs in
// a child that has given that up.
TEST_F(SettingsFileTest, AFileWithoutReadPermissionIsKeptAndNotWritten) {
    ASSERT_TRUE(writeFile(local(path_), "[Login]\nAutoLogin=1\n"));
    ASSERT_EQ(chmod(local(path_).c_str(), 0200), 0);
    const std::string folder = local(QFileInfo(path_).absolutePath());
    const std::string top = local(QFileInfo(QFileInfo(path_).absolutePath()).absolutePath());
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        AppSettings settings;
        if (settings.isWritable()) _exit(4);
        if (!settings.problem().contains(QStringLiteral("cannot be read (Permission denied)")))
            _exit(5);
        settings.setNumber("AutoLogin", 0);
        _exit(settings.sync() ? 6 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(top.c_str(), 0700);
    chmod(folder.c_str(), 0700);
    chmod(local(path_).c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: read as fine, 5: another message, 6: written over";
    EXPECT_EQ(readFile(local(path_)), "[Login]\nAutoLogin=1\n");
}

// A file cut short is said to be damaged; what could be read is used, the
// damaged bytes are kept beside, and the next save writes a whole file.
TEST_F(SettingsFileTest, ACutFileIsSaidToBeDamagedAndKeptBeside) {
    const std::string whole = goodFile();
    // Keys are written in order: [Login] AutoLogin, InputUserPasswd, LastLoginUser.
    const size_t cut = whole.find("LastLoginUser=") + 17;  // in the middle of the value
    ASSERT_LT(cut, whole.size()) << whole;
    const std::string damaged = whole.substr(0, cut);
    ASSERT_TRUE(writeFile(local(path_), damaged));
    {
        AppSettings settings;
        const QString problem = settings.problem();
        EXPECT_TRUE(problem.contains(QStringLiteral("is damaged (it ends in the middle of a line)")))
            << problem.toStdString();
        EXPECT_TRUE(problem.contains(path_ + QStringLiteral(".damaged")));
        EXPECT_EQ(settings.text("InputUserPasswd"), encoded("0000")) << "what came before the cut";
        EXPECT_EQ(settings.number("AutoLogin"), 1);
        EXPECT_TRUE(settings.isWritable());
    }
    EXPECT_EQ(readFile(local(path_) + ".damaged"), damaged);
    AppSettings again;
    EXPECT_TRUE(again.problem().isEmpty()) << again.problem().toStdString();
    EXPECT_EQ(again.text("InputUserPasswd"), encoded("0000"));
}

// A remembered password that cannot be deciphered (the automatic login
// would fail with "Empty password") is named as the damage and dropped.
TEST_F(SettingsFileTest, ARememberedPasswordThatCannotBeReadIsNamedAndDropped) {
    ASSERT_TRUE(writeFile(local(path_), "[Login]\nAutoLogin=1\nInputUserPasswd=0A1B2\n"));
    AppSettings settings;
    EXPECT_TRUE(settings.problem().contains(
        QStringLiteral("is damaged (the remembered password cannot be read)")))
        << settings.problem().toStdString();
    EXPECT_EQ(settings.text("InputUserPasswd"), "");
    EXPECT_EQ(settings.number("AutoLogin"), 1);
}

TEST_F(SettingsFileTest, DamageIsFoundInEachOfItsForms) {
    const std::pair<QByteArray, QString> cases[] = {
        {"[Login]\nAutoLogin=1\n", QString()},
        {"", QString()},
        {"; comment\n\n[Login]\nAutoLogin=1\n", QString()},
        {"[Login]\nAutoLogin=1", QStringLiteral("it ends in the middle of a line")},
        {"[Login]\nAutoLo", QStringLiteral("it ends in the middle of a line")},
        {"[Login]\ngarbage\n", QStringLiteral("line 2 is not a setting")},
        {QByteArray("[Login]\nA=\0\n", 12), QStringLiteral("it holds NUL bytes")},
    };
    for (const auto& [text, damage] : cases)
        EXPECT_EQ(SettingsFile::damageOf(text), damage) << text.toStdString();
}

TEST_F(SettingsFileTest, StaleTemporaryFilesOfASaveCutShortAreRemovedAtStart) {
    goodFile();
    const std::string stale = local(path_) + ".Q7x2Lm";
    ASSERT_TRUE(writeFile(stale, "[Login]\nUserPassword=0A0B0C0D0E0F0A0B\n"));
    struct timeval times[2] {};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimes(stale.c_str(), times), 0);
    AppSettings settings;
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(settings.text("LastLoginUser"), "Night shift");
}

}  // namespace
