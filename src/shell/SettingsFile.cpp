#include "shell/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>

#include "foundation/PasswordCipher.h"
#include "foundation/SafeFile.h"
#include "model/AdminLogin.h"

namespace {

constexpr int kMaxKeptCopies = 100;

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString words(int error) {
    return QString::fromStdString(Zu::SafeFile::errorText(error));
}

QString loginKey(const char* key) {
    return QStringLiteral("Login/") + QLatin1String(key);
}

// The values of a settings text, through QSettings' own reader in a private
// folder. *formatError when QSettings could not follow it.
QVariantMap parse(const QByteArray& text, bool* formatError) {
    QVariantMap values;
    *formatError = false;
    QTemporaryDir dir;
    if (!dir.isValid()) return values;
    const QString file = dir.path() + QStringLiteral("/Veyra.conf");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return values;
    }
    QSettings settings(file, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    *formatError = settings.status() == QSettings::FormatError;
    return values;
}

// A stored password that does not decipher is damage too.
bool decipherable(const QVariantMap& values, const char* key) {
    const QString hex = values.value(loginKey(key)).toString();
    if (hex.isEmpty()) return true;
    std::string plain;
    return Zu::PasswordCipher::decode(hex.toStdString(), &plain);
}

// Moves the damaged file aside under a name of its own: "PATH.damaged",
// "PATH.damaged-2", ... The name, or empty when it could not be moved.
QString keepAside(const QString& path) {
    for (int n = 1; n <= kMaxKeptCopies; ++n) {
        const QString target = path + QStringLiteral(".damaged") +
                               (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const int rc = Zu::SafeFile::renameNoReplace(local(path), local(target));
        if (rc == 0) return target;
        if (rc != EEXIST) break;
    }
    return {};
}

}  // namespace

QString SettingsFile::damageOf(const QByteArray& text) {
    if (text.isEmpty()) return {};
    if (text.contains('\0')) return QStringLiteral("it holds NUL bytes");
    if (!text.endsWith('\n')) return QStringLiteral("it ends in the middle of a line");
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        const bool section = line.startsWith('[') && line.endsWith(']');
        if (!section && !line.contains('='))
            return QStringLiteral("line %1 is not a setting").arg(i + 1);
    }
    return {};
}

SettingsFile::Loaded SettingsFile::load(const QString& path) {
    Loaded out;
    const bool link = Zu::SafeFile::writeRefusal(local(path)) == ELOOP;
    std::string text;
    uint64_t size = 0;
    const int error = Zu::SafeFile::readLimited(local(path), kMaxBytes, &text, &size);
    if (link) {
        out.state = State::kLink;
        out.writable = false;
        out.problem = QStringLiteral(
                          "The settings file '%1' is a symbolic link. Nothing is written through "
                          "it: settings changed in this session are not saved.")
                          .arg(path);
        if (error != 0) return out;  // a link to nothing, or to what cannot be read
    } else if (error == ENOENT) {
        return out;
    } else if (error == EFBIG) {
        out.state = State::kUnreadable;
        out.writable = false;
        out.problem =
            QStringLiteral(
                "The settings file '%1' is %2 MB, larger than any settings file can be (at most "
                "%3). It is not read: the program starts with its default settings, and the file "
                "is kept as it is and not written in this session.")
                .arg(path)
                .arg(double(size) / 1e6, 0, 'f', 1)
                .arg(QString::fromStdString(Zu::SafeFile::sizeText(kMaxBytes)));
        return out;
    } else if (error != 0) {
        out.state = State::kUnreadable;
        out.writable = false;
        out.problem = QStringLiteral(
                          "The settings file '%1' cannot be read (%2). The program starts with "
                          "its default settings; the file is kept as it is and not written in "
                          "this session.")
                          .arg(path, words(error));
        return out;
    }

    const QByteArray bytes = QByteArray::fromStdString(text);
    QString damage = damageOf(bytes);
    bool formatError = false;
    out.values = parse(bytes, &formatError);
    if (damage.isEmpty() && formatError)
        damage = QStringLiteral("it is not in the settings format");
    // A remembered password that cannot be deciphered would only fail the
    // automatic login: it is dropped (the user types the password). The
    // administrator password itself stays as it was read.
    if (!decipherable(out.values, model::AdminLogin::kInputUserPasswd)) {
        out.values.remove(loginKey(model::AdminLogin::kInputUserPasswd));
        if (damage.isEmpty()) damage = QStringLiteral("the remembered password cannot be read");
    }
    if (damage.isEmpty() && !decipherable(out.values, model::AdminLogin::kUserPassword))
        damage = QStringLiteral("the administrator password cannot be read");
    if (link) return out;
    if (damage.isEmpty()) {
        out.state = State::kLoaded;
        return out;
    }
    out.state = State::kDamaged;
    const QString kept = keepAside(path);
    if (kept.isEmpty()) {
        out.writable = false;
        out.problem = QStringLiteral(
                          "The settings file '%1' is damaged (%2). The settings that could be "
                          "read are used; the file could not be kept aside, so it is left as it "
                          "is and not written in this session.")
                          .arg(path, damage);
    } else {
        out.problem = QStringLiteral(
                          "The settings file '%1' is damaged (%2). The settings that could be "
                          "read are used; the damaged file is kept as '%3'.")
                          .arg(path, damage, kept);
    }
    std::printf("SettingsFile::load %s\n", out.problem.toLocal8Bit().constData());
    return out;
}

bool SettingsFile::save(const QString& path, const QVariantMap& values, QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("Failed to save '%1': no private folder for the temporary copy")
                     .arg(path);
        return false;
    }
    const QString file = dir.path() + QStringLiteral("/Veyra.conf");
    {
        QSettings settings(file, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it) settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *error = QStringLiteral("Failed to save '%1': the settings could not be written").arg(path);
            return false;
        }
    }
    std::string text;
    Zu::SafeFile::readLimited(local(file), Zu::SafeFile::kNoLimit, &text);  // none when empty
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const int rc = Zu::SafeFile::writeAtomically(local(path), text, 0600)) {
        *error = QStringLiteral("Failed to save '%1': %2").arg(path, words(rc));
        return false;
    }
    return true;
}
