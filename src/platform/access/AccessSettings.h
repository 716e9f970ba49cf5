// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/access/PasswordHash.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace wortava {

// The access name and the salted hash of the access password that unlock the editor button.
// Settings that are missing, damaged or foreign make a locked value that matches no name and no
// password, so a broken file can only ever keep the editor closed.
class AccessSettings {
public:
    // Where the settings live. The system-wide file wins whenever it is there, so an administrator
    // can fix them for every account.
    struct Files {
        QString system;
        QString user;
        // Who must own the system file; only tests set another.
        unsigned systemOwner = 0;
        // /etc/xdg/Wortava/Wortava.conf and ~/.config/Wortava/Wortava.conf. The system path
        // deliberately ignores XDG_CONFIG_DIRS: a pupil's environment must not replace it.
        static Files standard();
    };

    enum class Origin { None, SystemFile, UserFile, FirstStart };

    // Locked: matches nothing.
    AccessSettings() = default;

    // Hashes the password under a fresh salt. Locked when the name or password is empty, or
    // the parameters are unsound.
    static AccessSettings create(const QString& name, QByteArrayView passwordUtf8,
                                 const HashParams& params = HashParams::standard());

    enum class FirstStart { WriteDefaults, OnlyInMemory };
    // Reads the settings as the program does at start. A system file that is there decides alone;
    // without one the user's file does. On a first start (no system file and no user file) the
    // defaults are written to the user's file with owner-only permissions, unless `firstStart`
    // says to keep them in memory (a check that must not change anything).
    static AccessSettings load(const Files& files, FirstStart firstStart = FirstStart::WriteDefaults);
    // load(Files::standard()), shared by every menu the program opens.
    static std::shared_ptr<const AccessSettings> loadForProgram();

    // Empty when the system file may decide; else why it may not (German, naming the file or the
    // folder): it is a link or no regular file, belongs to someone but `owner`, or others than its
    // owner may write it; or a folder on its way up to / belongs to someone but root (or `owner`),
    // or others may write it without its sticky bit. The folders count also when the file is absent.
    static QString untrustedSystemFile(const QString& path, unsigned owner);
    // True when anything (also a link or a folder) is at the system file's place.
    static bool systemFilePresent(const QString& path);

    // Reads one file. Locked when it is absent, unreadable or holds no sound settings.
    static AccessSettings readFile(const QString& path);
    // True when the file has at least one of the access keys, or is there but cannot be read
    // as a settings file: either way it decides, and a damaged one decides "locked".
    static bool fileHoldsAccess(const QString& path);
    // Writes these settings to the file (keeping its other keys), creating the folder;
    // `ownerOnly` gives the file mode 0600, otherwise 0644. False with a reason on failure.
    bool writeFile(const QString& path, bool ownerOnly, QString* error = nullptr) const;

    bool isUnlockable() const { return !hash_.isEmpty(); }
    const QString& name() const { return name_; }
    const HashParams& params() const { return params_; }
    Origin origin() const { return origin_; }
    // The file the settings came from or were written to; empty for values held only in memory.
    const QString& fileName() const { return fileName_; }
    // Why these settings are locked although a file holds them, for the person who set them up;
    // empty otherwise. The name from such a file still shows the password box, which never unlocks.
    const QString& lockReason() const { return lockReason_; }

    // Exact comparison: case-sensitive, nothing trimmed.
    bool matchesName(const QString& text) const;
    // Hashes the text with the salt and compares in constant time; the UTF-8 copy is wiped.
    bool matchesPassword(const QString& text) const;
    bool matchesPasswordUtf8(QByteArrayView passwordUtf8) const;

private:
    QString name_;
    QByteArray salt_;
    QByteArray hash_;
    HashParams params_;
    Origin origin_ = Origin::None;
    QString fileName_;
    QString lockReason_;
};

// The program's first-start access name.
inline const QString kDefaultAccessName = QStringLiteral("Schulleiterin");

} // namespace wortava
