// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace wortava::quiz {

// The pupil's name as it may stand in a file name: path separators, the drive colon, the other
// characters Windows forbids (* ? " < > |) and control characters become "_"; nothing else changes.
QString cleanLearnerName(const QString& learnerName);

// The cleaned name unchanged when name + suffix fits in maxBytes (as the file system encodes it);
// otherwise its beginning, cut at a whole character, with "~" and 8 hex digits of a hash of the
// whole name, so the same long name always names the same file.
QString fitFileName(const QString& cleanedName, const QString& suffix, qsizetype maxBytes);

// ProgramFolder/auswertung/<cleaned name><suffix>, the name shortened to the folder's limit.
QString resultsPath(const QString& programFolder, const QString& learnerName, const QString& suffix);

// Opens the file for appending, creating it when missing; never follows a link and never waits on a
// FIFO. Anything but a regular file is refused. Returns the descriptor, or -1 with a German reason.
int openResultsFile(const QString& path, QString* error = nullptr);

// Writes the bytes at the end in one go and flushes them to disk; a write that fails part-way is cut
// back so no torn block remains. False with a reason on failure. Leaves fd open.
bool appendBlock(int fd, const QByteArray& bytes, QString* error = nullptr);

// Called once, on the appending thread, when someone else holds the file's lock and the append
// begins to wait for it.
using LockWaitStarted = std::function<void()>;
// How long an append waits, by default, for another machine's lock on the same file.
constexpr int kResultsLockWaitMs = 5000;

// Appends the log and one CR LF to the file in one write, as Windows-1252, and flushes it to disk
// before returning. The append and any cut-back hold a whole-file fcntl lock; a lock not granted
// within lockWaitMs is a failure. The file is never truncated below its earlier length.
// Returns false, with a reason in *error, when nothing could be stored.
bool appendToResultsFile(const QString& path, const QString& log, QString* error = nullptr,
                         const LockWaitStarted& onWait = {}, int lockWaitMs = kResultsLockWaitMs);

// The round journal of a results file: "Lena_Grammatik.txt" keeps its dates in "Lena_Grammatik.log"
// beside it (a name that does not end in ".txt" gets ".log" added). Each line, in UTF-8:
//   time (ISO 8601 with UTC offset) TAB results file name TAB byte offset TAB byte length TAB
//   right TAB wrong LF
// where offset and length are those of the append in the results file.
QString journalPath(const QString& resultsPath);
QByteArray journalLine(const QDateTime& when, const QString& resultsFileName, qint64 offset, qint64 length,
                       int right, int wrong);

// The clock the journal reads; tests set their own. An empty function restores the system clock.
using JournalClock = std::function<QDateTime()>;
void setJournalClock(JournalClock clock);

struct RoundCounts {
    int right = 0;
    int wrong = 0;
};

// appendToResultsFile, then, under the same lock, one line in the journal. A journal line that
// cannot be written leaves the stored block as it is and is told in *journalError; a torn line
// (of this write or of an earlier crash) is cut back.
bool appendRound(const QString& path, const QString& log, RoundCounts counts, QString* error,
                 QString* journalError, const LockWaitStarted& onWait = {},
                 int lockWaitMs = kResultsLockWaitMs);

// A round the results file did not take, kept in the pupil's own data folder
// (<XDG data home>/Wortava/ausstehend, mode 0700) until the file takes it: one pending file per results
// file, named after it, mode 0600. appendRound writes its rounds, each in its own block with its own
// journal line dated when it was played, before its own block and under the same lock, and removes
// the file once they are on disk. A file that is not a well-formed list of results blocks for this
// results file is never appended.
QString pendingPath(const QString& resultsPath);
// Whether a pending file can be written for the results file now.
bool canKeepPending(const QString& resultsPath);
// Adds one block (log and CR LF, as appendToResultsFile writes it) to the pending file, on disk
// before it returns.
bool keepPending(const QString& resultsPath, const QString& log, RoundCounts counts,
                 const QDateTime& playedAt, QString* error = nullptr);
// The journal clock's time now.
QDateTime journalTime();

} // namespace wortava::quiz
