// SPDX-License-Identifier: EUPL-1.2
#include "quiz/ResultsFile.h"

#include "platform/text/Cp1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace wortava::quiz {

namespace {

// Used when the folder cannot tell its own limit; what Linux file systems allow.
constexpr long kDefaultNameMax = 255;

long nameMax(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : kDefaultNameMax;
}

} // namespace

QString cleanLearnerName(const QString& learnerName) {
    QString out = learnerName;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return out;
}

QString fitFileName(const QString& cleanedName, const QString& suffix, qsizetype maxBytes) {
    if (QFile::encodeName(cleanedName + suffix).size() <= maxBytes)
        return cleanedName;
    // The same long name always gives the same file; two long names with the same beginning do not
    // share one.
    const QString tag =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(cleanedName.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    const qsizetype room = maxBytes - QFile::encodeName(tag + suffix).size();
    QString kept;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < cleanedName.size();) {
        // Whole characters only: a surrogate pair is never split.
        const qsizetype len = cleanedName.at(i).isHighSurrogate() && i + 1 < cleanedName.size() ? 2 : 1;
        const qsizetype more = QFile::encodeName(cleanedName.mid(i, len)).size();
        if (bytes + more > room)
            break;
        kept += cleanedName.mid(i, len);
        bytes += more;
        i += len;
    }
    return kept + tag;
}

QString resultsPath(const QString& programFolder, const QString& learnerName, const QString& suffix) {
    const QString folder = QDir(programFolder).filePath(QStringLiteral("auswertung"));
    return QDir(folder).filePath(fitFileName(cleanLearnerName(learnerName), suffix, nameMax(folder)) +
                                 suffix);
}

namespace {

bool fail(QString* error, const QString& what, int code) {
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    return false;
}

bool refuse(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

QString linkReason(const QString& path) {
    return QStringLiteral("„%1“ ist eine Verknüpfung, keine Ergebnisdatei").arg(path);
}

std::atomic<int> g_lockWaitMs{kResultsLockWaitMs};

// Does nothing: its only purpose is that the timer's signal interrupts the waiting fcntl.
extern "C" void lockTimerTick(int) {}

int lockTimerSignal() {
    static const int signo = [] {
        const int s = SIGRTMAX - 2;
        struct sigaction sa {};
        sa.sa_handler = lockTimerTick;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0; // no SA_RESTART: the wait must return with EINTR
        ::sigaction(s, &sa, nullptr);
        return s;
    }();
    return signo;
}

long long monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A whole-file write lock, as network file systems forward it to the server, waited for at most
// waitMs. A timer on this thread interrupts the blocking wait every 50 ms, so a tick that comes
// just before the wait begins cannot make it endless.
bool lockWholeFile(int fd, int waitMs, const LockWaitStarted& onWait) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) == 0)
        return true;
    if (errno != EACCES && errno != EAGAIN && errno != EINTR)
        return false;
    if (onWait)
        onWait();
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = lockTimerSignal();
    ev._sigev_un._tid = ::gettid(); // sigev_notify_thread_id, which glibc 2.36 does not name
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0)
        return false;
    itimerspec tick{};
    tick.it_value.tv_nsec = 50'000'000;
    tick.it_interval.tv_nsec = 50'000'000;
    ::timer_settime(timer, 0, &tick, nullptr);
    const long long deadline = monotonicMs() + waitMs;
    bool locked = false;
    int saved = 0;
    for (;;) {
        if (::fcntl(fd, F_SETLKW, &whole) == 0) {
            locked = true;
            break;
        }
        saved = errno;
        if (saved != EINTR)
            break;
        if (monotonicMs() >= deadline) {
            saved = ETIMEDOUT;
            break;
        }
    }
    ::timer_delete(timer);
    errno = saved;
    return locked;
}

} // namespace

void setResultsLockWait(int milliseconds) {
    g_lockWaitMs.store(milliseconds);
}

namespace {

int openForAppend(const QString& path, QString* error, int access) {
    const QByteArray native = QFile::encodeName(path);
    // Pupils share the folder: a link planted in a file's place must not redirect a round, and a FIFO
    // must not hold the round until someone reads it. The umask decides who else may add to the file:
    // pupils on other accounts under the same name, with a group-writable results folder.
    const int fd =
        ::open(native.constData(), access | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP)
            refuse(error, linkReason(path));
        else if (code == ENXIO || code == EISDIR)
            refuse(error, QStringLiteral("„%1“ ist keine gewöhnliche Datei").arg(path));
        else
            fail(error, QStringLiteral("Öffnen"), code);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(error, QStringLiteral("„%1“ ist keine gewöhnliche Datei").arg(path));
        return -1;
    }
    // A hard link is a second name for another pupil's group-writable file: rounds played under
    // it would land in that file.
    if (st.st_nlink != 1) {
        ::close(fd);
        refuse(error, linkReason(path));
        return -1;
    }
    // Writes to a regular file wait for the disk as they should.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

int openResultsFile(const QString& path, QString* error) {
    return openForAppend(path, error, O_WRONLY);
}

bool appendBlock(int fd, const QByteArray& bytes, QString* error) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    bool ok = written == bytes.size();
    int saved = ok ? 0 : (errno ? errno : ENOSPC);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok && written > 0) {
        // Leave the file as it was before this round rather than with half a block; appending
        // put our bytes at the end, so cut there unless someone appended after us.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        struct stat after {};
        if (end >= written && ::fstat(fd, &after) == 0 && after.st_size == end &&
            ::ftruncate(fd, end - written) == 0)
            ::fsync(fd);
    }
    return ok || fail(error, QStringLiteral("Schreiben"), saved);
}

namespace {

std::mutex g_clockMutex;
JournalClock g_clock;

QDateTime journalNow() {
    const std::lock_guard<std::mutex> hold(g_clockMutex);
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

// A crash while a line was written leaves it without its end: it goes before the next line.
// Only called while the results file's lock is held.
bool cutTornTail(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    off_t end = st.st_size;
    char c = 0;
    if (end == 0 || (::pread(fd, &c, 1, end - 1) == 1 && c == '\n'))
        return true;
    char buf[4096];
    while (end > 0) {
        const off_t from = end > off_t(sizeof buf) ? end - off_t(sizeof buf) : 0;
        const ssize_t n = ::pread(fd, buf, static_cast<size_t>(end - from), from);
        if (n != end - from)
            return false;
        for (ssize_t i = n; i > 0; --i)
            if (buf[i - 1] == '\n')
                return ::ftruncate(fd, from + i) == 0;
        end = from;
    }
    return ::ftruncate(fd, 0) == 0;
}

bool writeJournal(const QString& resultsPath, qint64 offset, qint64 length, RoundCounts counts,
                  QString* error) {
    const QString path = journalPath(resultsPath);
    // Read too: a torn last line is found by its missing end.
    const int fd = openForAppend(path, error, O_RDWR);
    if (fd < 0)
        return false;
    const QByteArray line = journalLine(journalNow(), QFileInfo(resultsPath).fileName(), offset, length,
                                        counts.right, counts.wrong);
    bool ok = cutTornTail(fd) || fail(error, QStringLiteral("Kürzen"), errno);
    ok = ok && appendBlock(fd, line, error);
    if (::close(fd) != 0 && ok)
        ok = fail(error, QStringLiteral("Schreiben"), errno);
    return ok;
}

bool appendLocked(const QString& path, const QString& log, const RoundCounts* counts, QString* error,
                  QString* journalError, const LockWaitStarted& onWait) {
    const int fd = openResultsFile(path, error);
    if (fd < 0)
        return false;
    // Pupils on other machines may append to the same file on a share at the same moment; the
    // lock covers the append, its cut-back and the journal line.
    if (!lockWholeFile(fd, g_lockWaitMs.load(), onWait)) {
        const int code = errno;
        ::close(fd);
        return fail(error, QStringLiteral("Sperren"), code);
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    const QByteArray bytes = toCp1252(log) + "\r\n";
    bool ok = appendBlock(fd, bytes, error);
    if (ok && counts) {
        // The block is stored whatever becomes of its date.
        if (!sized)
            fail(journalError, QStringLiteral("Größe der Ergebnisdatei"), errno);
        else
            writeJournal(path, before.st_size, bytes.size(), *counts, journalError);
    }
    // Closing releases the lock.
    if (::close(fd) != 0 && ok)
        ok = fail(error, QStringLiteral("Schreiben"), errno);
    return ok;
}

} // namespace

QString journalPath(const QString& resultsPath) {
    if (resultsPath.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return resultsPath.chopped(4) + QStringLiteral(".log");
    return resultsPath + QStringLiteral(".log");
}

QByteArray journalLine(const QDateTime& when, const QString& resultsFileName, qint64 offset, qint64 length,
                       int right, int wrong) {
    // Written out by hand: the offset must always be there, also for a clock that runs in UTC.
    const int seconds = when.offsetFromUtc();
    const int minutes = std::abs(seconds) / 60;
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return (when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + zone + QLatin1Char('\t') +
            resultsFileName +
            QStringLiteral("\t%1\t%2\t%3\t%4\n").arg(offset).arg(length).arg(right).arg(wrong))
        .toUtf8();
}

void setJournalClock(JournalClock clock) {
    const std::lock_guard<std::mutex> hold(g_clockMutex);
    g_clock = std::move(clock);
}

bool appendToResultsFile(const QString& path, const QString& log, QString* error,
                         const LockWaitStarted& onWait) {
    return appendLocked(path, log, nullptr, error, nullptr, onWait);
}

bool appendRound(const QString& path, const QString& log, RoundCounts counts, QString* error,
                 QString* journalError, const LockWaitStarted& onWait) {
    return appendLocked(path, log, &counts, error, journalError, onWait);
}

} // namespace wortava::quiz
