// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace wortava::store {

// Copies of the question database in the folder "Sicherungen" beside it: one a day, named
// "db1-2026-12-19.mdb", and one before each restore, "db1-2026-12-19-vor-Wiederherstellung-041233.mdb".
QString backupFolder(const QString& databasePath);
QString dailyBackupPath(const QString& databasePath, const QDate& day);

// Rows of grammatik, rechtschreibung and zeiten.
using RowCounts = std::array<qint64, 3>;

struct BackupOutcome {
    bool ok = false;
    bool alreadyThere = false;      // today's copy existed; nothing was done
    bool sourceUnavailable = false; // the database itself could not be opened or read (busy, gone)
    QString path;
    QString error; // German, when !ok
};

// Copies the database with SQLite's online backup into `target` (through a temporary name beside
// it) and keeps the copy only when its integrity check passes and its three tables have the rows
// the source had when copied.
BackupOutcome makeCheckedCopy(const QString& databasePath, const QString& target);

// The day's copy unless there is one; once it checked out, the rotation removes what it no longer
// keeps. Nothing is removed after a failure.
BackupOutcome makeDailyBackup(const QString& databasePath, const QDate& today);

// The daily copies that stay on `today`: the 10 newest, the first of each of the last 12 months
// (this one among them), and any dated after today.
QList<QDate> datesKept(QList<QDate> dates, const QDate& today);

struct BackupEntry {
    QString path;
    QDate date;
    bool beforeRestore = false;
    std::optional<RowCounts> rows; // nullopt: the copy cannot be read or fails its check
};
// Oldest first.
QList<BackupEntry> listBackups(const QString& databasePath);

// Rows per table and integrity check of a database; nullopt with a German reason when either fails.
std::optional<RowCounts> checkedRowCounts(const QString& path, QString* why);

// Held by the editor while it has the database open: a shared flock on "db1.mdb-editor" beside it,
// never on the database itself, whose locks belong to SQLite. Any number of editors may hold it.
class EditorPresence {
public:
    explicit EditorPresence(const QString& databasePath);
    ~EditorPresence();
    EditorPresence(const EditorPresence&) = delete;
    EditorPresence& operator=(const EditorPresence&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
QString editorLockPath(const QString& databasePath);

struct RestoreOutcome {
    bool ok = false;
    QString restoredFrom;
    QString savedBefore;        // the copy of the state before
    bool damagedBefore = false; // that state failed its check: copied byte for byte, then replaced
    RowCounts rows{};
    QString error; // German
};
// Finds the copy by its date (JJJJ-MM-TT or TT.MM.JJJJ) or its file name, checks it, copies the
// current state aside, writes the copy into the database through SQLite's backup and checks the
// result. A database that fails its own check is copied aside as it is and replaced by the copy.
// Refused while an editor holds its presence lock.
RestoreOutcome restoreBackup(const QString& databasePath, const QString& which, const QDateTime& now);

} // namespace wortava::store
