// SPDX-License-Identifier: EUPL-1.2
#include "platform/access/AccessSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <sys/stat.h>

namespace wortava {

namespace {

// The only place the built-in password appears: it is hashed once on the first start and from
// then on lives in the settings file as a hash.
constexpr char kDefaultPassword[] = "Tafelbuk";

const QString kKeyName = QStringLiteral("AccessName");
const QString kKeySalt = QStringLiteral("AccessSalt");
const QString kKeyHash = QStringLiteral("AccessHash");
const QString kKeyAlgorithm = QStringLiteral("AccessAlgorithm");
const QString kKeyOps = QStringLiteral("AccessOpsLimit");
const QString kKeyMem = QStringLiteral("AccessMemLimit");

const QString* const kAllKeys[] = {&kKeyName, &kKeySalt, &kKeyHash, &kKeyAlgorithm, &kKeyOps, &kKeyMem};

// A settings file is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kWorldReadable =
    kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

enum class FileState { Absent, WithoutAccess, Claimed, Unreadable };

// Reads the raw file and checks what QSettings would silently repair: size and encoding.
FileState inspect(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return FileState::Absent;
    // Opening a FIFO would block the program's start.
    if (!info.isFile())
        return FileState::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return FileState::Unreadable;
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return FileState::Unreadable;
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return FileState::Unreadable;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return FileState::Unreadable;
    for (const QString* key : kAllKeys)
        if (settings.contains(*key))
            return FileState::Claimed;
    return FileState::WithoutAccess;
}

// Only plain strings count: QSettings turns unquoted commas into lists and "@" values into
// other types, none of which an intact file holds.
bool stringValue(const QSettings& settings, const QString& key, QString& out) {
    const QVariant v = settings.value(key);
    if (v.typeId() != QMetaType::QString)
        return false;
    out = v.toString();
    return true;
}

bool bytesValue(const QSettings& settings, const QString& key, QByteArray& out) {
    QString text;
    if (!stringValue(settings, key, text))
        return false;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        return false;
    out = std::move(*decoded);
    return true;
}

bool numberValue(const QSettings& settings, const QString& key, std::uint64_t& out) {
    QString text;
    if (!stringValue(settings, key, text))
        return false;
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok, 10);
    if (!ok)
        return false;
    out = n;
    return true;
}

} // namespace

AccessSettings::Files AccessSettings::Files::standard() {
    Files files;
    files.system = QLibraryInfo::path(QLibraryInfo::SettingsPath) + QStringLiteral("/Wortava/Wortava.conf");
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!home.isEmpty())
        files.user = home + QStringLiteral("/Wortava/Wortava.conf");
    return files;
}

AccessSettings AccessSettings::create(const QString& name, QByteArrayView passwordUtf8,
                                      const HashParams& params) {
    AccessSettings a;
    if (name.isEmpty() || passwordUtf8.isEmpty() || !params.isSound())
        return a;
    QByteArray salt = passwordhash::randomSalt();
    QByteArray hash = passwordhash::derive(passwordUtf8, salt, params);
    if (salt.isEmpty() || hash.isEmpty())
        return a;
    a.name_ = name;
    a.salt_ = std::move(salt);
    a.hash_ = std::move(hash);
    a.params_ = params;
    return a;
}

AccessSettings AccessSettings::readFile(const QString& path) {
    AccessSettings a;
    a.fileName_ = path;
    if (inspect(path) != FileState::Claimed)
        return a;
    const QSettings settings(path, QSettings::IniFormat);
    QString name;
    QByteArray salt;
    QByteArray hash;
    HashParams params;
    if (!stringValue(settings, kKeyName, name) || name.isEmpty() || !bytesValue(settings, kKeySalt, salt) ||
        salt.size() != passwordhash::saltBytes() || !bytesValue(settings, kKeyHash, hash) ||
        hash.size() < passwordhash::kMinHashBytes || hash.size() > passwordhash::kMaxHashBytes ||
        !stringValue(settings, kKeyAlgorithm, params.algorithm) ||
        !numberValue(settings, kKeyOps, params.opsLimit) ||
        !numberValue(settings, kKeyMem, params.memLimit) || !params.fitsCheckBudget())
        return a;
    a.name_ = name;
    a.salt_ = std::move(salt);
    a.hash_ = std::move(hash);
    a.params_ = params;
    return a;
}

bool AccessSettings::fileHoldsAccess(const QString& path) {
    const FileState state = inspect(path);
    return state == FileState::Claimed || state == FileState::Unreadable;
}

namespace {

bool lstatPath(const QString& path, struct stat& st) {
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Why someone but root could rename, remove or replace an entry of one of the folders from `folder`
// up to /; empty when none could. Folders that do not exist are passed over: whoever may create
// them would own them, which the next folder up or the file's own check catches.
QString untrustedFolderChain(QString folder, unsigned owner, const QString& file) {
    for (folder = QDir::cleanPath(folder);; folder = QFileInfo(folder).path()) {
        struct stat st {};
        if (lstatPath(folder, st)) {
            const bool rootOwned = st.st_uid == 0 || st.st_uid == owner;
            if (!rootOwned)
                return QStringLiteral("Der Ordner %1 der Zugangsdatei %2 gehört nicht root; der "
                                      "Datenbankeditor bleibt gesperrt. Abhilfe: sudo chown root: %1")
                    .arg(folder, file);
            // A link's own mode means nothing; its target is checked as resolved.
            const bool sharedWritable = !S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            // In a sticky folder such as /tmp only an entry's owner may rename or remove it.
            if (sharedWritable && !(st.st_mode & S_ISVTX))
                return QStringLiteral(
                           "Den Ordner %1 der Zugangsdatei %2 dürfen auch andere als root "
                           "ändern; der Datenbankeditor bleibt gesperrt. Abhilfe: sudo chmod go-w %1")
                    .arg(folder, file);
        }
        if (folder == QLatin1String("/") || folder == QLatin1String("."))
            return {};
    }
}

} // namespace

QString AccessSettings::untrustedSystemFile(const QString& path, unsigned owner) {
    if (path.isEmpty())
        return {};
    // A pupil who may change a folder on the way could move the file away, and their own user
    // file would decide; so the folders count whether or not the file is there, as written and as
    // the links on the way resolve.
    const QString folder = QFileInfo(path).absolutePath();
    QString why = untrustedFolderChain(folder, owner, path);
    if (why.isEmpty()) {
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        if (!resolved.isEmpty() && resolved != folder)
            why = untrustedFolderChain(resolved, owner, path);
    }
    if (!why.isEmpty())
        return why;
    struct stat st {};
    if (!lstatPath(path, st))
        return {};
    // As careful as the system's own tools with their configuration: a pupil who could change or
    // replace the file could give the editor their own password.
    if (S_ISLNK(st.st_mode))
        return QStringLiteral(
                   "Die Zugangsdatei %1 ist eine Verknüpfung; der Datenbankeditor bleibt gesperrt. "
                   "Abhilfe: Entfernen Sie %1 und legen Sie die Datei mit sudo wortava-access --system neu "
                   "an.")
            .arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Die Zugangsdatei %1 ist keine gewöhnliche Datei; der Datenbankeditor bleibt "
                              "gesperrt. Abhilfe: Entfernen Sie %1 und legen Sie die Datei mit sudo "
                              "wortava-access --system neu "
                              "an.")
            .arg(path);
    if (st.st_uid != owner)
        return QStringLiteral("Die Zugangsdatei %1 gehört nicht root; der Datenbankeditor bleibt gesperrt. "
                              "Abhilfe: sudo wortava-access --system schreibt sie neu.")
            .arg(path);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("Die Zugangsdatei %1 dürfen auch andere als root ändern; der Datenbankeditor "
                              "bleibt gesperrt. Abhilfe: sudo wortava-access --system schreibt sie neu.")
            .arg(path);
    return {};
}

bool AccessSettings::systemFilePresent(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && lstatPath(path, st);
}

AccessSettings AccessSettings::load(const Files& files, FirstStart firstStart) {
    const bool systemPresent = systemFilePresent(files.system);
    // Whatever an untrusted system file holds, also nothing, it decides: locked.
    if (const QString why = untrustedSystemFile(files.system, files.systemOwner); !why.isEmpty()) {
        AccessSettings locked;
        locked.origin_ = Origin::SystemFile;
        locked.fileName_ = files.system;
        locked.lockReason_ = why;
        // The name typed leads to the reason: the system file's, else (it is gone) the one the
        // account knows, else the default.
        locked.name_ = readFile(files.system).name_;
        if (locked.name_.isEmpty() && !systemPresent)
            locked.name_ = readFile(files.user).name_;
        if (locked.name_.isEmpty())
            locked.name_ = kDefaultAccessName;
        return locked;
    }
    // A system file that is there decides, also when it is damaged or holds no access keys: the
    // user's file is then neither read nor written.
    if (systemPresent) {
        AccessSettings a = readFile(files.system);
        a.origin_ = Origin::SystemFile;
        return a;
    }
    // Only an absent user file is a first start; an empty or damaged one stays locked.
    if (inspect(files.user) != FileState::Absent) {
        AccessSettings a = readFile(files.user);
        a.origin_ = Origin::UserFile;
        return a;
    }
    AccessSettings a = create(kDefaultAccessName, QByteArrayView(kDefaultPassword));
    a.origin_ = Origin::FirstStart;
    // When the home cannot be written the defaults still hold for this run.
    if (firstStart == FirstStart::WriteDefaults && !files.user.isEmpty() && a.writeFile(files.user, true))
        a.fileName_ = files.user;
    return a;
}

std::shared_ptr<const AccessSettings> AccessSettings::loadForProgram() {
    return std::make_shared<const AccessSettings>(load(Files::standard()));
}

bool AccessSettings::writeFile(const QString& path, bool ownerOnly, QString* error) const {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isUnlockable())
        return fail(QStringLiteral("Die Zugangsdaten sind unvollständig."));
    if (path.isEmpty())
        return fail(QStringLiteral("Kein Dateipfad."));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(info.absolutePath()));
    const QFileDevice::Permissions mode = ownerOnly ? kOwnerOnly : kWorldReadable;
    // Set the mode before anything is written, so the hash is never readable by others, even
    // for a moment; QSettings then rewrites the file with the mode it already has.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 ist keine gewöhnliche Datei.").arg(path));
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode))
            return fail(QStringLiteral("%1 kann nicht angelegt werden.").arg(path));
        file.close();
    } else if (!file.setPermissions(mode)) {
        return fail(QStringLiteral("Die Rechte von %1 können nicht gesetzt werden.").arg(path));
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(kKeyName, name_);
        settings.setValue(kKeySalt, QString::fromLatin1(salt_.toBase64()));
        settings.setValue(kKeyHash, QString::fromLatin1(hash_.toBase64()));
        settings.setValue(kKeyAlgorithm, params_.algorithm);
        settings.setValue(kKeyOps, QString::number(params_.opsLimit));
        settings.setValue(kKeyMem, QString::number(params_.memLimit));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return fail(QStringLiteral("%1 kann nicht geschrieben werden.").arg(path));
    }
    if (!QFile::setPermissions(path, mode))
        return fail(QStringLiteral("Die Rechte von %1 können nicht gesetzt werden.").arg(path));
    return true;
}

bool AccessSettings::matchesName(const QString& text) const {
    return (isUnlockable() || !lockReason_.isEmpty()) && !name_.isEmpty() && text == name_;
}

bool AccessSettings::matchesPassword(const QString& text) const {
    QByteArray utf8 = text.toUtf8();
    const bool match = matchesPasswordUtf8(utf8);
    passwordhash::wipe(utf8);
    return match;
}

bool AccessSettings::matchesPasswordUtf8(QByteArrayView passwordUtf8) const {
    if (!isUnlockable() || passwordUtf8.isEmpty())
        return false;
    QByteArray derived = passwordhash::derive(passwordUtf8, salt_, params_, static_cast<int>(hash_.size()));
    const bool match = passwordhash::equal(derived, hash_);
    passwordhash::wipe(derived);
    return match;
}

} // namespace wortava
