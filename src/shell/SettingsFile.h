#pragma once

#include <QString>
#include <QVariantMap>

// Veyra.conf, the file of the per-user values, as the program reads and
// writes it itself: QSettings' INI form (so the files of earlier versions
// read as they are), parsed and written by QSettings in a private temporary
// folder, while the file itself is read with a size limit and replaced only
// by SafeFile (whole, 0600, never through a link). What cannot be trusted
// is kept:
// - a file that cannot be read (no permission, a folder, larger than any
//   settings file can be) is left as it is and not written this session;
// - a symbolic link is read, but not written through: neither this session;
// - a damaged file (cut in the middle of a line, lines that are no
//   settings, a stored password that cannot be deciphered) gives what could
//   be read and is kept beside as "Veyra.conf.damaged"; the next save writes
//   a whole new file.
// Each of these gives a message for the user. Any one thread.
class SettingsFile {
  public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    enum class State { kMissing, kLoaded, kDamaged, kUnreadable, kLink };

    struct Loaded {
        State state = State::kMissing;
        QVariantMap values;  // "Group/Key" -> value
        bool writable = true;
        QString problem;  // for the user; empty when there is nothing to say
    };

    static Loaded load(const QString& path);
    // Writes every value; false with the reason in *error.
    static bool save(const QString& path, const QVariantMap& values, QString* error);

    // Why the text is no whole settings file ("it ends in the middle of a
    // line", "line 3 is not a setting", ...); empty when it is one.
    static QString damageOf(const QByteArray& text);
};
