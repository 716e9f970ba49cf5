// SPDX-License-Identifier: EUPL-1.2
#include "store/QuestionDatabase.h"

#include "platform/text/Files.h"
#include "platform/text/SystemErrors.h"

#include "store/Database.h"
#include "store/JetConversion.h"
#include "store/JetFile.h"
#include "store/Questions.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wortava::store {

namespace {

constexpr const char* kWorkPrefix = ".db1-umwandlung-";

// SQLite writes its journal beside the file (a link followed), so a store needs that folder as much
// as the file: judged here, the editor is read-only from the start instead of failing at the first move.
ResolvedDatabase sqliteResult(const QString& path, std::optional<bool> folderWritableSeam) {
    ResolvedDatabase result;
    result.path = path;
    const QFileInfo info(path);
    const QString folder = info.canonicalPath().isEmpty() ? info.absolutePath() : info.canonicalPath();
    const bool folderWritable =
        folderWritableSeam.value_or(::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0);
    const bool fileWritable = info.isWritable();
    result.writable = fileWritable && folderWritable;
    QStringList reasons;
    if (!fileWritable)
        reasons << QStringLiteral("Die Datei „db1.mdb“ ist schreibgeschützt.");
    if (!folderWritable)
        reasons << QStringLiteral(
                       "In den Ordner „%1“, in dem „db1.mdb“ liegt, kann nicht geschrieben werden; "
                       "beim Speichern legt die Fragendatenbank dort eine Hilfsdatei an.")
                       .arg(QDir::toNativeSeparators(folder));
    result.readOnlyReason = reasons.join(QLatin1Char(' '));
    return result;
}

QString converterPath(const ResolveOptions& options) {
    if (!options.converter.isEmpty())
        return options.converter;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("wortava-import-mdb"));
}

// Two programs starting at once in one folder must not both convert: the folder is locked meanwhile.
class FolderLock {
public:
    // timeoutMs 0: only when the lock is free now.
    FolderLock(const QString& folder, int timeoutMs)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0)
            return;
        QElapsedTimer clock;
        clock.start();
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || clock.elapsed() >= timeoutMs) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// A name QTemporaryDir gives a work folder: the prefix and six letters or digits.
bool isWorkName(const char* name) {
    const std::size_t prefix = std::strlen(kWorkPrefix);
    if (std::strncmp(name, kWorkPrefix, prefix) != 0 || std::strlen(name) != prefix + 6)
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

// Empties and removes one work folder of ours: a real folder (no link followed) owned by this user,
// holding only the files a conversion leaves; anything else in it keeps it there.
void removeWorkFolder(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    DIR* dir = ::fdopendir(fd); // owns fd from here
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat inner {};
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            ::fstatat(fd, entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(inner.st_mode))
            continue;
        ::unlinkat(fd, entry->d_name, 0); // a link is removed, never what it points to
    }
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR); // fails, as it should, when something stayed
}

// Work folders left by a run that crashed or was killed; only called while the folder lock is held.
void removeStaleWork(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<std::string> stale;
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        while (const dirent* entry = ::readdir(dir))
            if (isWorkName(entry->d_name))
                stale.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : stale)
        removeWorkFolder(fd, name.c_str());
    ::close(fd);
}

bool hasStaleWork(const QString& folder) {
    return !QDir(folder)
                .entryList({QLatin1String(kWorkPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)
                .isEmpty();
}

// Converted copies for folders that cannot be written, kept until the program ends.
struct TemporaryStores {
    std::mutex mutex;
    std::unique_ptr<QTemporaryDir> dir;
    struct Entry {
        QString path;
        qint64 size = 0;
        qint64 mtime = 0;
        quint64 inode = 0;
        qint64 walSize = -1; // of a WAL-mode file's "-wal", which holds its latest changes
        qint64 walMtime = 0;
        bool operator==(const Entry& o) const {
            return size == o.size && mtime == o.mtime && inode == o.inode && walSize == o.walSize &&
                   walMtime == o.walMtime;
        }
    };
    std::map<QString, Entry> byOriginal;
    int next = 0;
};

TemporaryStores& temporaryStores() {
    static TemporaryStores stores;
    return stores;
}

TemporaryStores::Entry identity(const QString& path) {
    TemporaryStores::Entry e;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        e.size = st.st_size;
        e.mtime = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        e.inode = st.st_ino;
    }
    if (::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &st) == 0) {
        e.walSize = st.st_size;
        e.walMtime = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return e;
}

// A copy of the file (or its conversion) in the run's temporary folder, made once per run and again
// only when the original changed; `make` writes it to the target or throws.
ResolvedDatabase intoTemporary(const QString& path, const QString& reason,
                               const std::function<void(const QString& target)>& make) {
    TemporaryStores& stores = temporaryStores();
    const std::lock_guard guard(stores.mutex);
    const QString key = QFileInfo(path).absoluteFilePath();
    const TemporaryStores::Entry now = identity(path);
    ResolvedDatabase result;
    result.writable = false;
    result.readOnlyReason = reason;
    // Every screen resolves the database when it opens; the file is converted only once per run.
    if (const auto it = stores.byOriginal.find(key); it != stores.byOriginal.end()) {
        const TemporaryStores::Entry& was = it->second;
        if (was == now && QFileInfo::exists(was.path)) {
            result.path = was.path;
            return result;
        }
    }
    if (!stores.dir) {
        stores.dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("wortava-XXXXXX")));
        if (!stores.dir->isValid()) {
            stores.dir.reset();
            throw StoreError(QStringLiteral("Für die umgewandelte Fragendatenbank ist kein vorübergehender "
                                            "Speicherplatz frei."));
        }
    }
    const QString target = stores.dir->filePath(QStringLiteral("db1-%1.mdb").arg(++stores.next));
    make(target);
    TemporaryStores::Entry entry = now;
    entry.path = target;
    stores.byOriginal[key] = entry;
    result.path = target;
    return result;
}

ResolvedDatabase convertToTemporary(const QString& path, const ResolveOptions& options,
                                    const QString& reason) {
    return intoTemporary(path, reason, [&](const QString& target) {
        const ConverterRun run =
            runConverter(converterPath(options), path, target, options.timeoutMs, options.onWait);
        if (!run.ok() || sniffStoreFile(target).format != StoreFormat::SQLite) {
            QFile::remove(target);
            throw StoreError(converterFailureText(run, QFileInfo(path).fileName()));
        }
    });
}

// Header bytes 18 and 19 (write and read version) are 2 for a file in WAL mode.
bool isWalMode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header[18] == 2 && header[19] == 2;
}

// SQLite cannot read a WAL-mode file in a folder it cannot write (it needs its "-shm" beside it):
// the quiz reads a copy, its "-wal" with it.
ResolvedDatabase walCopy(const QString& path) {
    return intoTemporary(
        path,
        QStringLiteral(
            "Die Fragendatenbank „db1.mdb“ ist im WAL-Modus gespeichert und liegt in einem Ordner, "
            "in dem nicht geschrieben werden kann. Die Fragen werden nur aus einer "
            "vorübergehenden Kopie gelesen."),
        [&](const QString& target) {
            const QString wal = path + QStringLiteral("-wal");
            if (!QFile::copy(path, target) ||
                (QFileInfo::exists(wal) && !QFile::copy(wal, target + QStringLiteral("-wal")))) {
                QFile::remove(target);
                QFile::remove(target + QStringLiteral("-wal"));
                throw StoreError(QStringLiteral("Die Fragendatenbank „db1.mdb“ kann nicht gelesen werden."));
            }
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Taken out of WAL mode, the copy needs no "-wal" or "-shm" to be read, wherever it lies
            // and however the screens open it; its "-wal" goes into the file itself.
            try {
                Database copy(target, OpenMode::ReadWrite);
                copy.exec("PRAGMA journal_mode=DELETE");
            } catch (const StoreError&) {
                QFile::remove(target);
                QFile::remove(target + QStringLiteral("-wal"));
                QFile::remove(target + QStringLiteral("-shm"));
                throw StoreError(QStringLiteral("Die Fragendatenbank „db1.mdb“ kann nicht gelesen werden."));
            }
        });
}

// The old file stays under db1.mdb until the finished conversion is renamed over it, and its second
// name is on disk before that: a crash at any point leaves either the original or the conversion.
// Returns nothing when the folder cannot be written, so the caller converts into a temporary file.
std::optional<ResolvedDatabase> convertInPlace(const QString& path, const QString& folder,
                                               const ResolveOptions& options, QString& failure) {
    // Another instance converting holds the lock for at most its converter's limit.
    const int convertMs = options.timeoutMs > 0
                              ? options.timeoutMs
                              : static_cast<int>(converterLimits(storedBytes(path)).seconds) * 1000;
    const FolderLock lock(folder, convertMs + 10000);
    if (!lock.held())
        return std::nullopt;
    // Another instance may have converted while this one waited for the lock.
    const StoreSignature sig = sniffStoreFile(path);
    if (sig.format == StoreFormat::SQLite)
        return sqliteResult(path, options.folderWritable);
    if (!isAccessFormat(sig.format))
        throw StoreError(QStringLiteral("Die Datei „db1.mdb“ wurde während des Öffnens verändert."));
    removeStaleWork(folder);
    QTemporaryDir work(QDir(folder).filePath(QLatin1String(kWorkPrefix) + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        return std::nullopt;
    const QString converted = work.filePath(QStringLiteral("db1.mdb"));
    const ConverterRun run =
        runConverter(converterPath(options), path, converted, options.timeoutMs, options.onWait);
    if (!run.ok() || sniffStoreFile(converted).format != StoreFormat::SQLite)
        throw StoreError(converterFailureText(run, QStringLiteral("db1.mdb")));
    // The new file gets the old one's permission bits: a file made read-only stays read-only.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        ::chmod(QFile::encodeName(converted).constData(), st.st_mode & 07777);
    if (!syncFile(converted)) {
        failure = QStringLiteral("die neue Datei ließ sich nicht sichern");
        return std::nullopt;
    }
    if (options.onStep)
        options.onStep(ConversionStep::Converted);

    QString backup;
    try {
        backup = keepOriginal(path, work.path());
    } catch (const StoreError& e) {
        failure = e.message();
        return std::nullopt;
    }
    if (!syncFolder(folder)) {
        QFile::remove(backup);
        failure = QStringLiteral("der Ordner ließ sich nicht sichern");
        return std::nullopt;
    }
    if (options.onStep)
        options.onStep(ConversionStep::OriginalKept);

    if (::rename(QFile::encodeName(converted).constData(), QFile::encodeName(path).constData()) != 0) {
        failure = systemErrorText(errno);
        QFile::remove(backup); // db1.mdb is still the original
        return std::nullopt;
    }
    syncFolder(folder);
    if (options.onStep)
        options.onStep(ConversionStep::Replaced);
    return sqliteResult(path, true);
}

} // namespace

void removeLeftoverConversionWork(const QString& workingFolder) {
    const QString folder = QDir(workingFolder).absolutePath();
    if (!hasStaleWork(folder))
        return;
    // Held by a conversion under way in another instance: its folder is not left over.
    if (const FolderLock lock(folder, 0); lock.held())
        removeStaleWork(folder);
}

ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder) {
    return resolveQuestionDatabase(workingFolder, ResolveOptions{});
}

ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder, const ConverterWaitHook& onWait) {
    ResolveOptions options;
    options.onWait = onWait;
    return resolveQuestionDatabase(workingFolder, options);
}

ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder, const ResolveOptions& options) {
    const QString folder = QDir(workingFolder).absolutePath();
    const QString path = QDir(folder).absoluteFilePath(QLatin1String(kDatabaseFileName));
    const QFileInfo info(path);
    if (info.isDir())
        throw StoreError(
            QStringLiteral("„db1.mdb“ im Arbeitsordner ist ein Ordner und keine Fragendatenbank."));
    if (info.exists() && !info.isFile())
        throw StoreError(QStringLiteral("„db1.mdb“ im Arbeitsordner ist keine gewöhnliche Datei."));
    if (!info.isFile())
        throw StoreError(
            QStringLiteral("Die Fragendatenbank „db1.mdb“ wurde im Arbeitsordner „%1“ nicht gefunden.")
                .arg(QDir::toNativeSeparators(folder)));
    const StoreSignature sig = sniffStoreFile(path);
    switch (sig.format) {
    case StoreFormat::SQLite: {
        // A crash right after the replacement leaves the work folder behind.
        removeLeftoverConversionWork(folder);
        // SQLite cannot read a WAL-mode file where it cannot create its "-shm": beside the file itself,
        // a link followed, which may lie in another folder than the working folder.
        const QString fileFolder = info.canonicalPath().isEmpty() ? folder : info.canonicalPath();
        if (!options.folderWritable.value_or(
                ::access(QFile::encodeName(fileFolder).constData(), W_OK | X_OK) == 0) &&
            isWalMode(path))
            return walCopy(path);
        return sqliteResult(path, options.folderWritable);
    }
    case StoreFormat::Missing:
        throw StoreError(QStringLiteral("Die Fragendatenbank „db1.mdb“ kann nicht gelesen werden."));
    case StoreFormat::Unknown:
        throw StoreError(sig.size == 0
                             ? QStringLiteral("Die Fragendatenbank „db1.mdb“ ist leer.")
                             : QStringLiteral("Die Datei „db1.mdb“ ist keine Fragendatenbank oder ist "
                                              "beschädigt."));
    case StoreFormat::JetDamaged:
        throw StoreError(QStringLiteral("Die Access-Datei „db1.mdb“ ist beschädigt oder hat eine unbekannte "
                                        "Version. Die Datei wurde nicht verändert."));
    case StoreFormat::JetLocked:
        throw StoreError(lockedAccessText(sig, QStringLiteral("db1.mdb")) +
                         QStringLiteral(" Die Datei wurde nicht verändert."));
    case StoreFormat::Jet:
    case StoreFormat::Ace:
        break;
    }

    QString failure;
    if (options.folderWritable.value_or(true)) {
        if (auto done = convertInPlace(path, folder, options, failure))
            return *done;
    }
    // The editor adds that changes cannot be stored; the reason says why.
    const QString reason =
        failure.isEmpty()
            ? QStringLiteral("Der Arbeitsordner ist schreibgeschützt. Die Fragen aus der alten Access-Datei "
                             "„db1.mdb“ werden nur aus einer vorübergehenden Kopie gelesen.")
            : QStringLiteral(
                  "Die umgewandelte Fragendatenbank konnte nicht im Arbeitsordner gespeichert werden "
                  "(%1). Die Fragen werden nur aus einer vorübergehenden Kopie gelesen.")
                  .arg(failure);
    return convertToTemporary(path, options, reason);
}

} // namespace wortava::store
