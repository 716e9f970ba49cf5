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

// Appends the log and one CR LF to the file in one write, as Windows-1252, and flushes it to disk
// before returning. The append and any cut-back hold a whole-file fcntl lock; a lock not granted
// within the lock wait is a failure. The file is never truncated below its earlier length.
// Returns false, with a reason in *error, when nothing could be stored.
bool appendToResultsFile(const QString& path, const QString& log, QString* error = nullptr,
                         const LockWaitStarted& onWait = {});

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
                 QString* journalError, const LockWaitStarted& onWait = {});

// How long an append waits for another machine's lock on the same file.
constexpr int kResultsLockWaitMs = 5000;
void setResultsLockWait(int milliseconds);

} // namespace wortava::quiz
