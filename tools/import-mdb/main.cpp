// SPDX-License-Identifier: EUPL-1.2
// wortava-import-mdb: copies the question tables of an old Access (Jet) file into a new question store.
// Exit codes are listed in docs/JET.md and in its --help.
#include "JetReader.h"
#include "QuestionImport.h"
#include "platform/text/SystemErrors.h"

#include "CommandLine.h"
#include "store/JetFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

enum Exit : int {
    Ok = 0,
    Usage = 1,
    SourceUnreadable = 2,
    NotAccess = 3,
    Damaged = 4,
    MissingContent = 5,
    TargetExists = 6,
    CannotWrite = 7,
    Locked = 8,
    LimitReached = 9,
};

constexpr const char* kTool = "wortava-import-mdb";

// Bounds that hold however the tool is started; a damaged file can make the reading library loop.
// Without --time-limit they follow the source's size (wortava::store::converterLimits).
constexpr unsigned kMaxSeconds = wortava::store::kConverterMaxSeconds;
// How often the source's pages are dropped from the page cache while it is read.
constexpr auto kCacheDropInterval = std::chrono::milliseconds(20);
// With --verbose, this much of the library's own messages is passed on, the rest counted.
constexpr qint64 kVerboseBytes = 64 * 1024;

// Our own output goes here; standard output and error belong to the library, which writes English
// notes and, on some damaged files, an endless stream of them.
FILE* userOut = stdout;
FILE* userErr = stderr;
int userErrFd = STDERR_FILENO;

// The hidden temporary target, removed when a limit ends the tool.
char pendingTemp[4096];

void say(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s: %s\n", kTool, text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Texts for the signal handlers, encoded before any limit can fire.
QByteArray timeText;
QByteArray sizeText;
QByteArray faultText;

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

extern "C" void onLimit(int signal) {
    // Only async-signal-safe calls here.
    if (pendingTemp[0])
        ::unlink(pendingTemp);
    writeAll(userErrFd, signal == SIGXFSZ ? sizeText : timeText);
    ::_exit(LimitReached);
}

// The program that started the tool has ended: nobody waits for the result.
extern "C" void onParentGone(int) {
    if (pendingTemp[0])
        ::unlink(pendingTemp);
    ::_exit(128 + SIGTERM);
}

// Ends the tool with the process that started it, also when that ended before this line ran.
void endWithParent() {
    const pid_t parent = ::getppid();
    struct sigaction action {};
    action.sa_handler = onParentGone;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() != parent)
        onParentGone(SIGTERM);
}

// A damaged file can make the library read the source to its claimed end, page by page, and a sparse
// file may claim any length: its pages are dropped from the page cache as it goes, so the read costs
// the machine no memory.
void dropSourceCacheMeanwhile(const QString& source) {
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::thread([fd] {
        for (;;) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            std::this_thread::sleep_for(kCacheDropInterval);
        }
    }).detach();
}

#ifndef WORTAVA_ASAN
// The reading library crashes on some damaged files (or aborts when memory runs out).
extern "C" void onFault(int) {
    if (pendingTemp[0])
        ::unlink(pendingTemp);
    writeAll(userErrFd, faultText);
    ::_exit(Damaged);
}
#endif

void applyLimits(unsigned seconds, const wortava::store::ConverterLimits& limits, bool verbose) {
    const auto line = [](const QString& text) {
        return QByteArray(kTool) + ": " + text.toLocal8Bit() + '\n';
    };
    timeText =
        line(QStringLiteral("Das Lesen der Access-Datei dauerte länger als %1 s und wurde abgebrochen; "
                            "die Datei ist vermutlich beschädigt.")
                 .arg(seconds));
    sizeText = line(
        QStringLiteral("Die umgewandelte Datei würde unplausibel groß werden; abgebrochen, die Access-Datei "
                       "ist vermutlich beschädigt."));
    struct sigaction action {};
    action.sa_handler = onLimit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::sigaction(SIGXFSZ, &action, nullptr);
    ::sigaction(SIGXCPU, &action, nullptr);
#ifndef WORTAVA_ASAN // the sanitizer reports these itself
    struct sigaction fault {};
    fault.sa_handler = onFault;
    sigemptyset(&fault.sa_mask);
    fault.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(signal, &fault, nullptr);
#endif
    ::alarm(seconds);
    // Lower only: a caller's tighter limits stay.
    const auto lower = [](int resource, rlim_t value) {
        rlimit now{};
        if (::getrlimit(resource, &now) != 0)
            return;
        if (now.rlim_cur == RLIM_INFINITY || now.rlim_cur > value) {
            now.rlim_cur = value;
            ::setrlimit(resource, &now);
        }
    };
    lower(RLIMIT_CPU, seconds + 1);
    lower(RLIMIT_FSIZE, static_cast<rlim_t>(limits.fileSize));
#ifndef WORTAVA_ASAN // the sanitizer reserves terabytes of address space
    lower(RLIMIT_AS, static_cast<rlim_t>(limits.addressSpace));
#endif
    if (verbose) {
        rlimit memory{};
        ::getrlimit(RLIMIT_AS, &memory);
        say(userErr,
            QStringLiteral("Grenzen: %1 s, Speicher %2, neue Datei höchstens %3 MiB")
                .arg(seconds)
                .arg(memory.rlim_cur == RLIM_INFINITY ? QStringLiteral("unbegrenzt")
                                                      : QStringLiteral("%1 MiB").arg(memory.rlim_cur >> 20))
                .arg(limits.fileSize >> 20));
    }
}

std::thread forwarder;

void drainLibraryOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    if (forwarder.joinable())
        forwarder.join();
}

// Keeps our own streams and gives the library others: nothing (or, verbose, a bounded share of its
// messages on our error output).
void separateLibraryOutput(bool verbose) {
    const int out = ::dup(STDOUT_FILENO);
    const int err = ::dup(STDERR_FILENO);
    if (out < 0 || err < 0)
        return;
    ::fcntl(out, F_SETFD, FD_CLOEXEC);
    ::fcntl(err, F_SETFD, FD_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    userOut = ::fdopen(out, "w");
    userErr = ::fdopen(err, "w");
    if (!userOut || !userErr) {
        userOut = stdout;
        userErr = stderr;
        return;
    }
    userErrFd = err;
    int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int pipeEnds[2] = {-1, -1};
    if (verbose && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
        ::close(sink);
        sink = pipeEnds[1];
        const int from = pipeEnds[0];
        forwarder = std::thread([from, err] {
            char buffer[8192];
            qint64 passed = 0;
            ssize_t n;
            while ((n = ::read(from, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
                if (n > 0 && passed < kVerboseBytes) {
                    const ssize_t part = static_cast<ssize_t>(std::min<qint64>(n, kVerboseBytes - passed));
                    writeAll(err, QByteArray(buffer, part));
                    passed += part;
                }
            }
        });
        // At exit the library's ends are closed, so everything it wrote is passed on first.
        std::atexit(drainLibraryOutput);
    }
    if (sink >= 0) {
        ::dup2(sink, STDOUT_FILENO);
        ::dup2(sink, STDERR_FILENO);
        ::close(sink);
    }
}

bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Puts the finished file at target: never over an existing one unless force, never half-written.
int install(const QString& temp, const QString& target, bool force) {
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    if (force) {
        if (::rename(from.constData(), to.constData()) != 0) {
            say(userErr, QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                             .arg(target, wortava::systemErrorText(errno)));
            return CannotWrite;
        }
    } else if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
    } else if (errno == EEXIST) {
        say(userErr, QStringLiteral("„%1“ gibt es schon; mit --force wird es ersetzt.").arg(target));
        return TargetExists;
    } else {
        // No hard links on this file system: a check just before the rename must do.
        if (QFileInfo::exists(target)) {
            say(userErr, QStringLiteral("„%1“ gibt es schon; mit --force wird es ersetzt.").arg(target));
            return TargetExists;
        }
        if (::rename(from.constData(), to.constData()) != 0) {
            say(userErr, QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                             .arg(target, wortava::systemErrorText(errno)));
            return CannotWrite;
        }
    }
    syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return Ok;
}

int exitFor(wortava::jet::ReadFailure failure) {
    using wortava::jet::ReadFailure;
    switch (failure) {
    case ReadFailure::CannotOpen:
        return SourceUnreadable;
    case ReadFailure::NotAccess:
        return NotAccess;
    case ReadFailure::Damaged:
        return Damaged;
    case ReadFailure::MissingContent:
        return MissingContent;
    case ReadFailure::CannotWrite:
        return CannotWrite;
    case ReadFailure::Locked:
        return Locked;
    }
    return Damaged;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    wortava::cli::CommandLine cl(
        QString::fromLatin1(kTool),
        QStringLiteral("[--force] [--quiet] [--verbose] [--time-limit SEKUNDEN] QUELLE.mdb [ZIEL]"), Usage);
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(QStringLiteral(
        "Übernimmt die Tabellen grammatik, rechtschreibung und zeiten einer Access-Datei\n"
        "(Jet 3 / Jet 4) in eine neue Fragendatenbank (SQLite). Die Quelle bleibt unverändert."));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Ein vorhandenes ZIEL ersetzen."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Nur Fehler ausgeben."));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Auch die (englischen) Meldungen der Lesebibliothek ausgeben, höchstens 64 KiB."));
    const QCommandLineOption timeOption(
        QStringLiteral("time-limit"),
        QStringLiteral("Nach so vielen Sekunden abbrechen (Vorgabe 5 und 1 je MiB der Quelle, höchstens %1).")
            .arg(kMaxSeconds),
        QStringLiteral("SEKUNDEN"));
    parser.addOptions({forceOption, quietOption, verboseOption, timeOption});
    parser.addPositionalArgument(QStringLiteral("QUELLE.mdb"), QStringLiteral("Die Access-Datei."));
    parser.addPositionalArgument(
        QStringLiteral("ZIEL"),
        QStringLiteral(
            "Die neue Fragendatenbank (ohne Angabe: QUELLE mit der Endung .sqlite im selben Ordner)."),
        QStringLiteral("[ZIEL]"));
    cl.setEpilogue(QStringLiteral(
        "Rückgabewerte: 0 umgewandelt, 1 falscher Aufruf, 2 Quelle nicht lesbar,\n"
        "  3 keine Access-Datei, 4 Quelle beschädigt, 5 Tabellen/Spalten fehlen oder nicht umwandelbar,\n"
        "  6 ZIEL vorhanden (ohne --force), 7 ZIEL nicht schreibbar,\n"
        "  8 Quelle verschlüsselt oder mit Kennwort geschützt,\n"
        "  9 abgebrochen: Zeitgrenze erreicht oder Ziel unplausibel groß (Quelle vermutlich beschädigt)."));
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    const bool force = parser.isSet(forceOption);
    const bool quiet = parser.isSet(quietOption);
    const bool verbose = parser.isSet(verboseOption);
    endWithParent();
    unsigned seconds = 0;
    if (parser.isSet(timeOption)) {
        bool ok = false;
        seconds = parser.value(timeOption).toUInt(&ok);
        if (!ok || seconds == 0 || seconds > kMaxSeconds)
            return cl.usageError(
                QStringLiteral("--time-limit braucht eine ganze Zahl von 1 bis %1.").arg(kMaxSeconds));
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty() || paths.size() > 2)
        return cl.usageError(QStringLiteral("eine Quelle und höchstens ein Ziel werden gebraucht."));

    // The library converts text to this character set; a stray setting would garble every umlaut.
    ::setenv("MDB_ICONV", "UTF-8", 1);

    const QString source = QFileInfo(paths[0]).absoluteFilePath();
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile() || !sourceInfo.isReadable()) {
        say(userErr, QStringLiteral("„%1“ gibt es nicht oder es ist nicht lesbar.").arg(paths[0]));
        return SourceUnreadable;
    }
    // A teacher may hand over the file that is already in use, or a converted copy of it.
    if (wortava::store::sniffStoreFile(source).format == wortava::store::StoreFormat::SQLite) {
        say(userErr, QStringLiteral("„%1“ ist schon eine Wortava-Fragendatenbank und muss nicht umgewandelt "
                                    "werden. Wortava liest sie, wenn sie als db1.mdb im Arbeitsordner liegt "
                                    "(zum Beispiel /var/lib/wortava/db1.mdb).")
                         .arg(paths[0]));
        return NotAccess;
    }
    const QString target =
        QFileInfo(paths.size() == 2
                      ? paths[1]
                      : sourceInfo.dir().filePath(sourceInfo.completeBaseName() + QStringLiteral(".sqlite")))
            .absoluteFilePath();
    if (sameFile(source, target)) {
        say(userErr, QStringLiteral("Quelle und Ziel sind dieselbe Datei; die Quelle bleibt unverändert."));
        return Usage;
    }
    if (!force && QFileInfo::exists(target)) {
        say(userErr, QStringLiteral("„%1“ gibt es schon; mit --force wird es ersetzt.").arg(target));
        return TargetExists;
    }

    const wortava::store::ConverterLimits limits =
        wortava::store::converterLimits(wortava::store::storedBytes(source));
    if (seconds == 0)
        seconds = limits.seconds;
    separateLibraryOutput(verbose);
    applyLimits(seconds, limits, verbose);
    // A file's cached pages never outgrow the file; only a longer claim than the bound needs this.
    if (sourceInfo.size() > limits.addressSpace)
        dropSourceCacheMeanwhile(source);

    try {
        const wortava::jet::JetReader reader(source);
        QTemporaryFile temp(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                            QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
        if (!temp.open()) {
            say(userErr, QStringLiteral("Im Ordner von „%1“ kann nicht geschrieben werden.").arg(target));
            return CannotWrite;
        }
        temp.close();
        const QByteArray tempName = QFile::encodeName(temp.fileName());
        if (tempName.size() < qsizetype(sizeof pendingTemp))
            std::memcpy(pendingTemp, tempName.constData(), static_cast<size_t>(tempName.size() + 1));
        // The temporary file is private; the result gets the usual mode of a new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(temp.fileName()).constData(), 0666 & ~mask);
        const auto summary = wortava::jet::importQuestionTables(reader, temp.fileName());
        if (!syncPath(temp.fileName(), O_RDONLY)) {
            say(userErr, QStringLiteral("„%1“ kann nicht gesichert werden.").arg(temp.fileName()));
            return CannotWrite;
        }
        const int installed = install(temp.fileName(), target, force);
        if (installed != Ok)
            return installed;
        temp.setAutoRemove(false); // the name is gone already: linked or renamed
        pendingTemp[0] = 0;
        if (!quiet) {
            for (const auto& table : summary) {
                QString line = QStringLiteral("%1: %2 Zeilen").arg(table.sourceName).arg(table.rows);
                if (table.newKeys)
                    line += QStringLiteral(", %1 davon mit neuem Schlüssel (fehlend oder doppelt)")
                                .arg(table.newKeys);
                if (!table.keyOrder)
                    line += QStringLiteral(", gespeicherte Reihenfolge weicht von der Schlüsselfolge ab");
                if (!table.ignoredColumns.isEmpty())
                    line += QStringLiteral(", nicht übernommen: %1")
                                .arg(table.ignoredColumns.join(QStringLiteral(", ")));
                say(userOut, line);
            }
            say(userOut, QStringLiteral("geschrieben: %1").arg(target));
            say(userOut,
                QStringLiteral("Nächster Schritt: Legen Sie die neue Datei als db1.mdb in den Arbeitsordner, "
                               "zum Beispiel: sudo install -m 0664 -g wortava %1 /var/lib/wortava/db1.mdb "
                               "(die alte db1.mdb vorher sichern).")
                    .arg(target));
        }
        return Ok;
    } catch (const wortava::jet::ReadError& e) {
        say(userErr, e.message());
        return exitFor(e.failure());
    } catch (const std::bad_alloc&) {
        say(userErr, QStringLiteral("Die Access-Datei ist beschädigt: Sie verlangt zu viel Speicher."));
        return Damaged;
    }
}
