// SPDX-License-Identifier: EUPL-1.2
#include "quiz/model/ResultsFile.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Files.h"
#include "platform/text/SystemErrors.h"
#include "store/ResultsFormat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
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
        *error = what + QStringLiteral(": ") + systemErrorText(code);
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

namespace {

int openForAppend(const QString& path, QString* error, int access) {
    // Pupils share the folder: a link planted in a file's place must not redirect a round, and a FIFO
    // must not hold the round until someone reads it. The umask decides who else may add to the file:
    // pupils on other accounts under the same name, with a group-writable results folder.
    RegularFile opened = openRegularFile(path, access | O_APPEND | O_CREAT | O_NOFOLLOW, 0666);
    if (opened.notRegular) {
        refuse(error, QStringLiteral("„%1“ ist keine gewöhnliche Datei").arg(path));
        return -1;
    }
    if (!opened.handle.isOpen()) {
        const int code = opened.error;
        if (code == ELOOP)
            refuse(error, linkReason(path));
        else if (code == ENXIO || code == EISDIR)
            refuse(error, QStringLiteral("„%1“ ist keine gewöhnliche Datei").arg(path));
        else
            fail(error, QStringLiteral("Öffnen"), code);
        return -1;
    }
    // A hard link is a second name for another pupil's group-writable file: rounds played under
    // it would land in that file.
    if (opened.info.st_nlink != 1) {
        refuse(error, linkReason(path));
        return -1;
    }
    return opened.handle.release();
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
                  const QDateTime& when, QString* error) {
    const QString path = journalPath(resultsPath);
    // Read too: a torn last line is found by its missing end.
    const int fd = openForAppend(path, error, O_RDWR);
    if (fd < 0)
        return false;
    const QByteArray line =
        journalLine(when, QFileInfo(resultsPath).fileName(), offset, length, counts.right, counts.wrong);
    bool ok = cutTornTail(fd) || fail(error, QStringLiteral("Kürzen"), errno);
    ok = ok && appendBlock(fd, line, error);
    if (::close(fd) != 0 && ok)
        ok = fail(error, QStringLiteral("Schreiben"), errno);
    return ok;
}

// The pending file: a first line naming the format, a line with the results file's absolute path,
// then records, each ending in LF:
//   "Runde" TAB played (ISO 8601) TAB right TAB wrong TAB length LF, the block's bytes, LF
//   "Begonnen" TAB round index TAB offset LF: the round's append began at this offset of the results file
const QByteArray kPendingMagic = QByteArrayLiteral("Wortava ausstehende Runden 1\n");
constexpr qint64 kMaxPendingSize = 16 * 1024 * 1024;

struct PendingRound {
    QDateTime playedAt;
    RoundCounts counts;
    QByteArray block;
    qint64 begunAt = -1;
};

struct Pending {
    enum class State { Good, Torn, Foreign } state = State::Good;
    QList<PendingRound> rounds;
    qint64 goodEnd = 0; // where the last whole record ends
};

// A results block as the quiz writes it: it begins with the header or a CR LF, ends with CR LF and
// has as many right and wrong answer lines as the counts say. Other lines are let through: a
// question from an old database may hold a line break of its own.
bool isResultsBlock(const QByteArray& block, RoundCounts counts) {
    const QByteArray header = QByteArray(store::results::kHeaderLine) + store::results::kLineEnd;
    if (!block.endsWith("\r\n") || block.contains('\0') ||
        !(block.startsWith(header) || block.startsWith("\r\n")))
        return false;
    const auto literal = [](const char* text) { return QRegularExpression::escape(QLatin1String(text)); };
    static const QRegularExpression answer(
        literal(store::results::kSeparator) + QLatin1Char('(') + literal(store::results::kRight) +
        QLatin1Char('|') + literal(store::results::kWrong) + QLatin1Char(')') +
        literal(store::results::kSeparator) + literal(store::results::kNumberWord) +
        QStringLiteral(" ?[0-9]+$"));
    int right = 0;
    int wrong = 0;
    for (const QByteArray& line : block.chopped(2).split('\n')) {
        const QRegularExpressionMatch m =
            answer.match(QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line));
        if (m.hasMatch())
            ++(m.captured(1) == QLatin1String(store::results::kRight) ? right : wrong);
    }
    return right + wrong > 0 && right == counts.right && wrong == counts.wrong;
}

Pending parsePending(const QByteArray& bytes, const QString& resultsPath) {
    Pending p;
    const auto foreign = [&] {
        p.state = Pending::State::Foreign;
        return p;
    };
    if (bytes.isEmpty())
        return p;
    const QByteArray owner =
        "Ergebnisdatei\t" + QFile::encodeName(QFileInfo(resultsPath).absoluteFilePath()) + '\n';
    if (!bytes.startsWith(kPendingMagic + owner)) {
        // A crash while the first lines were written leaves a beginning of them.
        if ((kPendingMagic + owner).startsWith(bytes)) {
            p.state = Pending::State::Torn;
            return p;
        }
        return foreign();
    }
    qsizetype at = kPendingMagic.size() + owner.size();
    p.goodEnd = at;
    while (at < bytes.size()) {
        const qsizetype eol = bytes.indexOf('\n', at);
        if (eol < 0) {
            p.state = Pending::State::Torn;
            return p;
        }
        const QList<QByteArray> f = bytes.mid(at, eol - at).split('\t');
        bool ok = true;
        if (f.size() == 5 && f[0] == "Runde") {
            PendingRound r;
            r.playedAt = QDateTime::fromString(QString::fromLatin1(f[1]), Qt::ISODate);
            bool okRight = false;
            bool okWrong = false;
            bool okLength = false;
            r.counts = {f[2].toInt(&okRight), f[3].toInt(&okWrong)};
            const qint64 length = f[4].toLongLong(&okLength);
            ok = r.playedAt.isValid() && okRight && okWrong && okLength && length > 0 &&
                 length <= kMaxPendingSize;
            if (!ok)
                return foreign();
            if (eol + 1 + length + 1 > bytes.size()) {
                p.state = Pending::State::Torn;
                return p;
            }
            r.block = bytes.mid(eol + 1, length);
            if (bytes[eol + 1 + length] != '\n' || !isResultsBlock(r.block, r.counts))
                return foreign();
            p.rounds.append(r);
            at = eol + 1 + length + 1;
        } else if (f.size() == 3 && f[0] == "Begonnen") {
            bool okIndex = false;
            bool okOffset = false;
            const qsizetype index = f[1].toLongLong(&okIndex);
            const qint64 offset = f[2].toLongLong(&okOffset);
            if (!okIndex || !okOffset || index < 0 || index >= p.rounds.size() || offset < 0)
                return foreign();
            p.rounds[index].begunAt = offset;
            at = eol + 1;
        } else {
            return foreign();
        }
        p.goodEnd = at;
    }
    return p;
}

QString pendingFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Wortava/ausstehend"));
}

bool makePendingFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    // Only the pupil may read what was answered.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ::chmod(QFile::encodeName(QFileInfo(folder).path()).constData(), 0700);
    return true;
}

// Opens and locks the pending file, the pupil's own regular file; creates it when asked. -1 when
// it is missing (and not to be created) or cannot be used.
int openPending(const QString& path, bool create, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 5; ++attempt) {
        RegularFile opened =
            openRegularFile(path, O_RDWR | O_APPEND | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (!opened.handle.isOpen() && !opened.notRegular) {
            if (opened.error != ENOENT || create)
                fail(error, QStringLiteral("Öffnen der aufgehobenen Runden"), opened.error);
            return -1;
        }
        struct stat st = opened.info;
        if (opened.notRegular || st.st_uid != ::geteuid() || st.st_nlink > 1) {
            refuse(error, QStringLiteral("„%1“ ist keine Datei dieses Kontos").arg(path));
            return -1;
        }
        const int fd = opened.handle.get();
        // The pupil's own file: only their own other sessions may hold it.
        if (!lockWholeFile(fd, kResultsLockWaitMs, {})) {
            fail(error, QStringLiteral("Sperren der aufgehobenen Runden"), errno);
            return -1;
        }
        // Removed or replaced while we waited for the lock: open the file that is there now.
        struct stat now {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0 && ::stat(native.constData(), &now) == 0 &&
            now.st_ino == st.st_ino && now.st_dev == st.st_dev)
            return opened.handle.release();
    }
    refuse(error, QStringLiteral("„%1“ wird laufend ersetzt").arg(path));
    return -1;
}

std::optional<QByteArray> readAll(int fd) {
    QByteArray bytes;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buf, n);
        at += n;
        if (bytes.size() > kMaxPendingSize * 4)
            return std::nullopt;
    }
}

bool holdsAt(int fd, qint64 offset, const QByteArray& bytes) {
    struct stat st {};
    if (offset < 0 || ::fstat(fd, &st) != 0 || st.st_size < offset + bytes.size())
        return false;
    QByteArray there(bytes.size(), Qt::Uninitialized);
    return ::pread(fd, there.data(), static_cast<size_t>(there.size()), offset) == there.size() &&
           there == bytes;
}

bool journalHas(const QString& resultsPath, qint64 offset, qint64 length) {
    QFile journal(journalPath(resultsPath));
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray key = '\t' + QFileInfo(resultsPath).fileName().toUtf8() +
                           QStringLiteral("\t%1\t%2\t").arg(offset).arg(length).toUtf8();
    return journal.readAll().contains(key);
}

// Under the results file's lock: the pending rounds into the results file, then the pending file
// removed. Each round's start is noted in the pending file before its append, so a crash after the
// append is found again (the bytes at the noted offset are the block) and never stores it twice.
bool storePending(int resultsFd, const QString& resultsPath, QString* error, QString* journalError) {
    const QString path = pendingPath(resultsPath);
    const int fd = openPending(path, false, nullptr);
    if (fd < 0)
        return true; // none, or none we may use: the round is stored on its own
    const std::optional<QByteArray> bytes = readAll(fd);
    const Pending p = bytes ? parsePending(*bytes, resultsPath) : Pending{Pending::State::Foreign, {}, 0};
    if (p.state == Pending::State::Foreign) {
        ::close(fd);
        return true;
    }
    for (qsizetype i = 0; i < p.rounds.size(); ++i) {
        const PendingRound& r = p.rounds[i];
        if (holdsAt(resultsFd, r.begunAt, r.block)) {
            if (!journalHas(resultsPath, r.begunAt, r.block.size()))
                writeJournal(resultsPath, r.begunAt, r.block.size(), r.counts, r.playedAt, journalError);
            continue;
        }
        struct stat st {};
        if (::fstat(resultsFd, &st) != 0) {
            ::close(fd);
            return fail(error, QStringLiteral("Größe der Ergebnisdatei"), errno);
        }
        // Without the note a crash right after the append could store the round twice; the round
        // is worth more than that narrow chance.
        appendBlock(fd, QStringLiteral("Begonnen\t%1\t%2\n").arg(i).arg(st.st_size).toLatin1());
        if (!appendBlock(resultsFd, r.block, error)) {
            ::close(fd);
            return false;
        }
        writeJournal(resultsPath, st.st_size, r.block.size(), r.counts, r.playedAt, journalError);
    }
    ::unlink(QFile::encodeName(path).constData());
    syncFolder(QFileInfo(path).path());
    ::close(fd);
    return true;
}

bool appendLocked(const QString& path, const QString& log, const RoundCounts* counts, QString* error,
                  QString* journalError, const LockWaitStarted& onWait, int lockWaitMs) {
    // Read too, so a pending round's earlier append can be recognised; a file we may only write
    // to is still written.
    int fd = counts ? openForAppend(path, nullptr, O_RDWR) : -1;
    if (fd < 0)
        fd = openResultsFile(path, error);
    if (fd < 0)
        return false;
    // Pupils on other machines may append to the same file on a share at the same moment; the
    // lock covers the append, its cut-back and the journal line.
    if (!lockWholeFile(fd, lockWaitMs, onWait)) {
        const int code = errno;
        ::close(fd);
        return fail(error, QStringLiteral("Sperren"), code);
    }
    // Rounds kept from an earlier failure go first, in the order they were played.
    if (counts && !storePending(fd, path, error, journalError)) {
        ::close(fd);
        return false;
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
            writeJournal(path, before.st_size, bytes.size(), *counts, journalNow(), journalError);
    }
    // Closing releases the lock.
    if (::close(fd) != 0 && ok)
        ok = fail(error, QStringLiteral("Schreiben"), errno);
    return ok;
}

} // namespace

QString journalPath(const QString& resultsPath) {
    return store::results::journalName(resultsPath);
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

QString pendingPath(const QString& resultsPath) {
    const QString folder = pendingFolder();
    const QFileInfo results(resultsPath);
    // Two program folders may hold results files of the same name.
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(results.absoluteFilePath()), QCryptographicHash::Sha256)
            .toHex()
            .left(8));
    const QString suffix = QStringLiteral(".ausstehend");
    return QDir(folder).filePath(
        fitFileName(results.fileName() + QLatin1Char('~') + tag, suffix, nameMax(folder)) + suffix);
}

bool canKeepPending(const QString& resultsPath) {
    const QString folder = QFileInfo(pendingPath(resultsPath)).path();
    return makePendingFolder(folder) && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

bool keepPending(const QString& resultsPath, const QString& log, RoundCounts counts,
                 const QDateTime& playedAt, QString* error) {
    const QString path = pendingPath(resultsPath);
    if (!makePendingFolder(QFileInfo(path).path()))
        return refuse(
            error, QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden").arg(QFileInfo(path).path()));
    const QByteArray block = toCp1252(log) + "\r\n";
    if (!isResultsBlock(block, counts))
        return refuse(error, QStringLiteral("Die Runde ist kein Ergebnisblock"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = openPending(path, true, error);
        if (fd < 0)
            return false;
        const std::optional<QByteArray> bytes = readAll(fd);
        const Pending p = bytes ? parsePending(*bytes, resultsPath) : Pending{Pending::State::Foreign, {}, 0};
        if (p.state == Pending::State::Foreign) {
            // Kept for a look, never appended, and out of the way of the rounds to come.
            ::close(fd);
            const QString aside =
                path + QStringLiteral(".defekt-") + QString::number(QDateTime::currentSecsSinceEpoch());
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData());
            continue;
        }
        if (p.state == Pending::State::Torn && ::ftruncate(fd, p.goodEnd) != 0) {
            ::close(fd);
            return fail(error, QStringLiteral("Kürzen der aufgehobenen Runden"), errno);
        }
        QByteArray record;
        if (p.goodEnd == 0)
            record = kPendingMagic + "Ergebnisdatei\t" +
                     QFile::encodeName(QFileInfo(resultsPath).absoluteFilePath()) + '\n';
        record += QStringLiteral("Runde\t%1\t%2\t%3\t%4\n")
                      // With its offset, also for local time: the date must not move.
                      .arg(playedAt.toOffsetFromUtc(playedAt.offsetFromUtc()).toString(Qt::ISODate))
                      .arg(counts.right)
                      .arg(counts.wrong)
                      .arg(block.size())
                      .toLatin1() +
                  block + '\n';
        bool ok = appendBlock(fd, record, error);
        if (::close(fd) != 0 && ok)
            ok = fail(error, QStringLiteral("Schreiben"), errno);
        if (ok)
            syncFolder(QFileInfo(path).path());
        return ok;
    }
    return refuse(error, QStringLiteral("„%1“ kann nicht ersetzt werden").arg(path));
}

QDateTime journalTime() {
    return journalNow();
}

bool appendToResultsFile(const QString& path, const QString& log, QString* error,
                         const LockWaitStarted& onWait, int lockWaitMs) {
    return appendLocked(path, log, nullptr, error, nullptr, onWait, lockWaitMs);
}

bool appendRound(const QString& path, const QString& log, RoundCounts counts, QString* error,
                 QString* journalError, const LockWaitStarted& onWait, int lockWaitMs) {
    return appendLocked(path, log, &counts, error, journalError, onWait, lockWaitMs);
}

} // namespace wortava::quiz
