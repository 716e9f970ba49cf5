// SPDX-License-Identifier: EUPL-1.2
#include "store/Backups.h"
#include "platform/text/Files.h"
#include "platform/text/SystemErrors.h"

#include "store/Questions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wortava::store {

namespace {

constexpr int kKeepDays = 10;
constexpr int kKeepMonths = 12;
constexpr const char* kBeforeRestore = "-vor-Wiederherstellung-";

// A connection closed when it goes out of scope.
struct Connection {
    sqlite3* db = nullptr;
    Connection(const QString& path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        } else {
            // As long as the editor's own connection waits for another writer.
            sqlite3_busy_timeout(db, 2000);
        }
    }
    ~Connection() { sqlite3_close(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

QString codeText(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("Der Datenträger ist voll.");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("In den Ordner kann nicht geschrieben werden.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datenbank ist gerade gesperrt.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist beschädigt.");
    default:
        // sqlite3_errstr() is English.
        return QStringLiteral("SQLite-Fehler Nr. %1.").arg(code);
    }
}

std::optional<RowCounts> countRows(sqlite3* db) {
    RowCounts out{};
    const QuestionTable tables[] = {QuestionTable::Grammatik, QuestionTable::Rechtschreibung,
                                    QuestionTable::Zeiten};
    static_assert(std::size(tables) == std::tuple_size_v<RowCounts>);
    for (std::size_t i = 0; i < std::size(tables); ++i) {
        // The table name comes from the fixed set only.
        const QByteArray sql = "SELECT count(*) FROM \"" + tableName(tables[i]).toUtf8() + "\"";
        sqlite3_stmt* st = nullptr;
        const bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
                        sqlite3_step(st) == SQLITE_ROW;
        if (ok)
            out[i] = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (!ok)
            return std::nullopt;
    }
    return out;
}

bool integrityOk(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW &&
              QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok" &&
              sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

// Copies all of `from` into `to` in one step, retrying while a reader holds the target.
int copyAll(sqlite3* to, sqlite3* from) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        return sqlite3_errcode(to);
    int rc = SQLITE_OK;
    for (int tries = 0; tries < 5; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(100);
    }
    const int finished = sqlite3_backup_finish(b);
    return rc == SQLITE_DONE ? finished : rc;
}

QString stem(const QString& databasePath) {
    return QFileInfo(databasePath).completeBaseName();
}

QString suffix(const QString& databasePath) {
    const QString s = QFileInfo(databasePath).suffix();
    return s.isEmpty() ? QStringLiteral("mdb") : s;
}

QRegularExpression backupName(const QString& databasePath) {
    return QRegularExpression(QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2})(%2\\d{6})?\\.%3$")
                                  .arg(QRegularExpression::escape(stem(databasePath)),
                                       QRegularExpression::escape(QLatin1String(kBeforeRestore)),
                                       QRegularExpression::escape(suffix(databasePath))));
}

// For a database SQLite cannot write into: the copy beside it under a passing name, then renamed
// over it with the old file's mode and group. A journal left by the damaged file would be played
// into the new one, so it goes too.
bool replaceFile(const QString& from, const QString& databasePath) {
    const QString passing = databasePath + QStringLiteral(".wiederherstellen");
    QFile::remove(passing);
    if (!QFile::copy(from, passing))
        return false;
    struct stat old {};
    const QByteArray target = QFile::encodeName(databasePath);
    const QByteArray temporary = QFile::encodeName(passing);
    if (::stat(target.constData(), &old) == 0) {
        ::chmod(temporary.constData(), old.st_mode & 07777);
        if (::chown(temporary.constData(), static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Kept with the restorer's group: still readable, as the mode says.
        }
    }
    if (!syncFile(passing)) {
        QFile::remove(passing);
        return false;
    }
    for (const char* extra : {"-journal", "-wal", "-shm"})
        QFile::remove(databasePath + QLatin1String(extra));
    if (::rename(temporary.constData(), target.constData()) != 0) {
        QFile::remove(passing);
        return false;
    }
    return true;
}

int monthIndex(const QDate& d) {
    return d.year() * 12 + d.month() - 1;
}

} // namespace

QString backupFolder(const QString& databasePath) {
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Sicherungen"));
}

QString dailyBackupPath(const QString& databasePath, const QDate& day) {
    return QDir(backupFolder(databasePath))
        .filePath(stem(databasePath) + QLatin1Char('-') + day.toString(Qt::ISODate) + QLatin1Char('.') +
                  suffix(databasePath));
}

std::optional<RowCounts> checkedRowCounts(const QString& path, QString* why) {
    const Connection c(path, SQLITE_OPEN_READONLY);
    if (!c.db) {
        *why = QStringLiteral("Die Datei kann nicht geöffnet werden.");
        return std::nullopt;
    }
    if (!integrityOk(c.db)) {
        *why = QStringLiteral("Die Prüfung (integrity_check) hat Fehler gefunden.");
        return std::nullopt;
    }
    const std::optional<RowCounts> rows = countRows(c.db);
    if (!rows)
        *why = QStringLiteral("Die drei Fragentabellen sind nicht vollständig lesbar.");
    return rows;
}

BackupOutcome makeCheckedCopy(const QString& databasePath, const QString& target) {
    BackupOutcome out;
    out.path = target;
    const QString folder = QFileInfo(target).absolutePath();
    const auto failed = [&](const QString& why) {
        out.error = QStringLiteral("Die Sicherung „%1“ ist nicht gelungen: %2")
                        .arg(QDir::toNativeSeparators(target), why);
        return out;
    };
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                          .arg(QDir::toNativeSeparators(folder)));
    const QString temporary = target + QStringLiteral(".neu");
    QFile::remove(temporary);
    std::optional<RowCounts> sourceRows;
    {
        const Connection source(databasePath, SQLITE_OPEN_READONLY);
        // The counts and the copy see the same state: one read transaction spans both.
        if (!source.db || sqlite3_exec(source.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
            !(sourceRows = countRows(source.db))) {
            out.sourceUnavailable = true;
            return failed(QStringLiteral("Die Fragendatenbank kann nicht gelesen werden."));
        }
        int rc = SQLITE_OK;
        {
            const Connection copy(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            rc = copy.db ? copyAll(copy.db, source.db) : SQLITE_CANTOPEN;
        }
        sqlite3_exec(source.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            QFile::remove(temporary);
            QFile::remove(temporary + QStringLiteral("-journal"));
            return failed(codeText(rc));
        }
    }
    QString why;
    const std::optional<RowCounts> copyRows = checkedRowCounts(temporary, &why);
    if (!copyRows || *copyRows != *sourceRows) {
        QFile::remove(temporary);
        return failed(copyRows
                          ? QStringLiteral("Die Kopie hat nicht so viele Datensätze wie die Fragendatenbank.")
                          : why);
    }
    // Only a checked copy takes the name the rotation and the list go by.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        QFile::remove(temporary);
        return failed(systemErrorText(code));
    }
    out.ok = true;
    return out;
}

QList<QDate> datesKept(QList<QDate> dates, const QDate& today) {
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    std::set<QDate> keep;
    for (qsizetype i = std::max<qsizetype>(0, dates.size() - kKeepDays); i < dates.size(); ++i)
        keep.insert(dates[i]);
    int lastMonth = -1;
    for (const QDate& d : dates) {
        if (d > today)
            keep.insert(d); // a clock that went back: never the reason to remove a copy
        else if (monthIndex(d) != lastMonth && monthIndex(today) - monthIndex(d) < kKeepMonths)
            keep.insert(d);
        lastMonth = monthIndex(d);
    }
    return QList<QDate>(keep.begin(), keep.end());
}

BackupOutcome makeDailyBackup(const QString& databasePath, const QDate& today) {
    const QString target = dailyBackupPath(databasePath, today);
    if (QFileInfo::exists(target)) {
        BackupOutcome out;
        out.ok = out.alreadyThere = true;
        out.path = target;
        return out;
    }
    BackupOutcome out = makeCheckedCopy(databasePath, target);
    if (!out.ok)
        return out;
    QList<QDate> dates;
    for (const BackupEntry& e : listBackups(databasePath))
        if (!e.beforeRestore)
            dates.append(e.date);
    const QList<QDate> kept = datesKept(dates, today);
    for (const QDate& d : dates)
        if (!kept.contains(d))
            QFile::remove(dailyBackupPath(databasePath, d));
    return out;
}

QList<BackupEntry> listBackups(const QString& databasePath) {
    QList<BackupEntry> out;
    const QDir dir(backupFolder(databasePath));
    const QRegularExpression pattern = backupName(databasePath);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = pattern.match(info.fileName());
        const QDate date = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (!date.isValid())
            continue;
        BackupEntry e;
        e.path = info.absoluteFilePath();
        e.date = date;
        e.beforeRestore = !m.captured(2).isEmpty();
        out.append(e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BackupEntry& a, const BackupEntry& b) { return a.date < b.date; });
    return out;
}

QString editorLockPath(const QString& databasePath) {
    return databasePath + QStringLiteral("-editor");
}

// Read-only is enough for flock, so a teacher may lock the file another teacher created.
EditorPresence::EditorPresence(const QString& databasePath) {
    fd_ = ::open(QFile::encodeName(editorLockPath(databasePath)).constData(),
                 O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        // A restore is running right now; the editor works on, unannounced.
        ::close(fd_);
        fd_ = -1;
    }
}

EditorPresence::~EditorPresence() {
    if (fd_ >= 0)
        ::close(fd_);
}

RestoreOutcome restoreBackup(const QString& databasePath, const QString& which, const QDateTime& now) {
    RestoreOutcome out;
    const auto failed = [&](const QString& why) {
        out.error = why;
        return out;
    };
    QDate day = QDate::fromString(which, Qt::ISODate);
    if (!day.isValid())
        day = QDate::fromString(which, QStringLiteral("d.M.yyyy"));
    QString source;
    if (day.isValid()) {
        source = dailyBackupPath(databasePath, day);
    } else if (backupName(databasePath).match(which).hasMatch()) {
        source = QDir(backupFolder(databasePath)).filePath(which);
    } else {
        return failed(QStringLiteral("„%1“ ist weder ein Datum noch der Name einer Sicherung.").arg(which));
    }
    if (!QFileInfo(source).isFile())
        return failed(
            QStringLiteral("Die Sicherung „%1“ gibt es nicht.").arg(QDir::toNativeSeparators(source)));
    out.restoredFrom = source;

    // An exclusive lock while a single editor holds its shared one fails at once.
    const int lockFd = ::open(QFile::encodeName(editorLockPath(databasePath)).constData(),
                              O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (lockFd < 0)
        return failed(
            QStringLiteral("Die Sperrdatei „%1“ kann nicht angelegt werden: %2")
                .arg(QDir::toNativeSeparators(editorLockPath(databasePath)), systemErrorText(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{lockFd};
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
        return failed(QStringLiteral("Der Editor hat die Fragendatenbank gerade geöffnet (auf diesem oder "
                                     "einem anderen Rechner). Schließen Sie ihn und versuchen Sie es dann "
                                     "noch einmal. Es wurde nichts geändert."));

    QString why;
    const std::optional<RowCounts> wanted = checkedRowCounts(source, &why);
    if (!wanted)
        return failed(QStringLiteral("Die Sicherung „%1“ ist nicht in Ordnung: %2 Es wurde nichts geändert.")
                          .arg(QDir::toNativeSeparators(source), why));

    const QString before =
        QDir(backupFolder(databasePath))
            .filePath(stem(databasePath) + QLatin1Char('-') + now.date().toString(Qt::ISODate) +
                      QLatin1String(kBeforeRestore) + now.time().toString(QStringLiteral("HHmmss")) +
                      QLatin1Char('.') + suffix(databasePath));
    QString damage;
    const bool sound = checkedRowCounts(databasePath, &damage).has_value();
    if (sound) {
        const BackupOutcome saved = makeCheckedCopy(databasePath, before);
        if (!saved.ok)
            return failed(saved.error + QStringLiteral(" Ohne sie wird nicht wiederhergestellt; es wurde "
                                                       "nichts geändert."));
    } else if (!QDir().mkpath(backupFolder(databasePath)) || !QFile::copy(databasePath, before)) {
        // A damaged database cannot pass the check: its bytes as they are are the state before.
        return failed(QStringLiteral("Der jetzige Stand konnte nicht nach „%1“ kopiert werden; ohne ihn wird "
                                     "nicht wiederhergestellt. Es wurde nichts geändert.")
                          .arg(QDir::toNativeSeparators(before)));
    }
    out.savedBefore = before;
    out.damagedBefore = !sound;

    int rc = SQLITE_CANTOPEN;
    if (sound) {
        // Through SQLite: a quiz that reads meanwhile sees the old or the new state, never a mix.
        const Connection from(source, SQLITE_OPEN_READONLY);
        const Connection to(databasePath, SQLITE_OPEN_READWRITE);
        if (from.db && to.db)
            rc = copyAll(to.db, from.db);
    } else {
        rc = replaceFile(source, databasePath) ? SQLITE_OK : SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK)
        return failed(
            QStringLiteral("Das Zurückschreiben ist nicht gelungen: %1 Der Stand davor liegt in „%2“.")
                .arg(codeText(rc), QDir::toNativeSeparators(before)));
    const std::optional<RowCounts> now_ = checkedRowCounts(databasePath, &why);
    if (!now_ || *now_ != *wanted)
        return failed(
            QStringLiteral("Die wiederhergestellte Fragendatenbank besteht die Prüfung nicht%1. Der "
                           "Stand davor liegt in „%2“.")
                .arg(now_ ? QString() : QStringLiteral(": ") + why, QDir::toNativeSeparators(before)));
    out.rows = *now_;
    out.ok = true;
    return out;
}

} // namespace wortava::store
