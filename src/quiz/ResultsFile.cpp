#include "quiz/ResultsFile.h"

#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wortava::quiz {

QString cleanLearnerName(const QString& learnerName) {
    QString out = learnerName;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return out;
}

QString resultsPath(const QString& programFolder, const QString& learnerName, const QString& suffix) {
    return QDir(programFolder)
        .filePath(QStringLiteral("auswertung/") + cleanLearnerName(learnerName) + suffix);
}

namespace {

bool fail(QString* error, const QString& what) {
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool appendToResultsFile(const QString& path, const QString& log, QString* error) {
    const QByteArray bytes = toCp1252(log) + "\r\n";
    const QByteArray native = QFile::encodeName(path);
    // The umask decides who else may add to the file: pupils on other accounts under the same
    // name, with a group-writable results folder.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, QStringLiteral("Öffnen"));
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
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        errno = saved;
        return fail(error, QStringLiteral("Schreiben"));
    }
    return true;
}

} // namespace wortava::quiz
