#pragma once

#include <QByteArray>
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

// How long an append waits for another machine's lock on the same file.
constexpr int kResultsLockWaitMs = 5000;
void setResultsLockWait(int milliseconds);

} // namespace wortava::quiz
