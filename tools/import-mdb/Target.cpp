// SPDX-License-Identifier: EUPL-1.2
#include "Target.h"

#include "ExitCodes.h"
#include "ToolOutput.h"
#include "platform/text/Files.h"
#include "platform/text/SystemErrors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace wortava::importmdb {

namespace {

int cannotWrite(const QString& target) {
    say(userErr(), QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                       .arg(target, wortava::systemErrorText(errno)));
    return CannotWrite;
}

int exists(const QString& target) {
    say(userErr(), QStringLiteral("„%1“ gibt es schon; mit --force wird es ersetzt.").arg(target));
    return TargetExists;
}

} // namespace

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int install(const QString& temp, const QString& target, bool force) {
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    if (force) {
        if (::rename(from.constData(), to.constData()) != 0)
            return cannotWrite(target);
    } else if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
    } else if (errno == EEXIST) {
        return exists(target);
    } else {
        // No hard links on this file system: a check just before the rename must do.
        if (QFileInfo::exists(target))
            return exists(target);
        if (::rename(from.constData(), to.constData()) != 0)
            return cannotWrite(target);
    }
    syncFolder(QFileInfo(target).absolutePath());
    return Ok;
}

} // namespace wortava::importmdb
