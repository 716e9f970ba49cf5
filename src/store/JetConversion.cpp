// SPDX-License-Identifier: EUPL-1.2
#include "store/JetConversion.h"

#include "platform/text/Files.h"

#include "store/JetFile.h"
#include "store/StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace wortava::store {

namespace {

constexpr const char* kToolPrefix = "wortava-import-mdb: ";
constexpr qsizetype kTailKeep = 4096;
// The tool stops itself at the limit it is given, with its own message; this much later it is killed.
constexpr qint64 kKillGraceMs = 2000;
constexpr int kMaxBackupNames = 1000;

QString lastToolLine(const QByteArray& tail) {
    const QList<QByteArray> lines = tail.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(kToolPrefix))
            return QString::fromUtf8(it->mid(static_cast<qsizetype>(qstrlen(kToolPrefix)))).trimmed();
    return {};
}

QString backupName(const QString& path, int n) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.completeBaseName() + QStringLiteral("-access") +
                         (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
    return info.dir().filePath(base);
}

// Moves from to a free name; false with errno EEXIST when the name is taken.
bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No atomic no-replace here: a check just before the rename.
    if (::access(to.constData(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

ConverterRun runConverter(const QString& converter, const QString& source, const QString& target,
                          int timeoutMs, const ConverterWaitHook& onWait) {
    ConverterRun run;
    const ConverterLimits limits = converterLimits(storedBytes(source));
    if (timeoutMs <= 0)
        timeoutMs = static_cast<int>(limits.seconds) * 1000;
    const qint64 toolSeconds = std::clamp<qint64>((qint64(timeoutMs) + 999) / 1000, 1, kConverterMaxSeconds);
    QProcess process;
    process.setProgram(converter);
    process.setArguments({QStringLiteral("--quiet"), QStringLiteral("--time-limit"),
                          QString::number(toolSeconds), QStringLiteral("--"), source, target});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const auto fileLimit = static_cast<rlim_t>(limits.fileSize);
    [[maybe_unused]] const auto memoryLimit = static_cast<rlim_t>(limits.addressSpace);
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([=] {
        // Runs between fork and exec: system calls only. The child dies with this thread, also when
        // the program ended before the request was made.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit files{fileLimit, fileLimit};
        ::setrlimit(RLIMIT_FSIZE, &files);
#ifndef WORTAVA_ASAN // the sanitizer reserves terabytes of address space
        const rlimit memory{memoryLimit, memoryLimit};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
    });
    process.start();
    if (!process.waitForStarted(5000))
        return run;
    run.started = true;

    QElapsedTimer clock;
    clock.start();
    const ConverterWaitHook& hook = onWait;
    const QString fileName = QFileInfo(source).fileName();
    QByteArray tail;
    auto collect = [&] {
        tail += process.readAll();
        if (tail.size() > 2 * kTailKeep)
            tail = tail.right(kTailKeep);
    };
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = timeoutMs + kKillGraceMs - clock.elapsed();
        if (left <= 0) {
            run.timedOut = true;
            process.kill();
            process.waitForFinished(5000);
            break;
        }
        // Short slices while someone shows progress: the windows repaint between them.
        const int slice = static_cast<int>(std::min<qint64>(left, hook ? 50 : 200));
        if (!process.waitForReadyRead(slice) && process.state() != QProcess::NotRunning)
            process.waitForFinished(slice);
        collect();
        if (hook)
            hook(fileName, clock.elapsed());
    }
    collect();
    if (hook)
        hook(fileName, -1);
    run.crashed = !run.timedOut && process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.message = lastToolLine(tail);
    return run;
}

QString converterFailureText(const ConverterRun& run, const QString& fileName) {
    const QString unchanged = QStringLiteral(" Die Datei wurde nicht verändert.");
    if (!run.started)
        return QStringLiteral(
                   "Die Fragendatenbank „%1“ ist im alten Access-Format. Das Umwandlungsprogramm "
                   "„wortava-import-mdb“ fehlt im Programmordner oder startet nicht; bitte installieren "
                   "Sie das Programm neu (sudo apt-get install --reinstall wortava).")
            .arg(fileName);
    if (run.timedOut)
        return QStringLiteral(
                   "Das Lesen der Access-Datei „%1“ dauerte zu lange und wurde abgebrochen; die Datei ist "
                   "vermutlich beschädigt.")
                   .arg(fileName) +
               unchanged;
    if (!run.crashed)
        switch (run.exitCode) {
        case 2:
            return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(fileName) + unchanged;
        case 5:
            return QStringLiteral(
                       "Die Access-Datei „%1“ enthält die Fragentabellen „grammatik“, „rechtschreibung“ "
                       "und „zeiten“ nicht vollständig (%2).")
                       .arg(fileName, run.message) +
                   unchanged;
        case 7:
            return QStringLiteral("Die umgewandelte Fragendatenbank konnte nicht geschrieben werden (%1).")
                       .arg(run.message) +
                   unchanged;
        case 9: // the tool's own limits
            return QStringLiteral("Die Access-Datei „%1“ konnte nicht umgewandelt werden: %2")
                       .arg(fileName, run.message) +
                   unchanged;
        default:
            break;
        }
    return QStringLiteral("Die Access-Datei „%1“ ist beschädigt und konnte nicht gelesen werden.")
               .arg(fileName) +
           unchanged;
}

QString keepOriginal(const QString& path, const QString& scratchFolder) {
    const QByteArray original = QFile::encodeName(path);
    QString copy; // made once, only when hard links fail
    for (int n = 1; n <= kMaxBackupNames; ++n) {
        QString candidate = backupName(path, n);
        const QByteArray name = QFile::encodeName(candidate);
        if (copy.isEmpty()) {
            if (::link(original.constData(), name.constData()) == 0)
                return candidate;
            if (errno == EEXIST)
                continue;
            // No hard links here: a copy, synced before it gets its name.
            QTemporaryFile temp(scratchFolder + QStringLiteral("/original-XXXXXX"));
            temp.setAutoRemove(false);
            if (!temp.open())
                break;
            temp.close();
            copy = temp.fileName();
            QFile::remove(copy);
            if (!QFile::copy(path, copy) || !syncFile(copy)) {
                QFile::remove(copy);
                break;
            }
        }
        if (renameNoReplace(QFile::encodeName(copy), name))
            return candidate;
        if (errno != EEXIST)
            break;
    }
    if (!copy.isEmpty())
        QFile::remove(copy);
    throw StoreError(QStringLiteral("Die alte Access-Datei „%1“ konnte nicht gesichert werden.")
                         .arg(QFileInfo(path).fileName()));
}

} // namespace wortava::store
