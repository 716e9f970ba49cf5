// SPDX-License-Identifier: EUPL-1.2
#include "platform/text/Files.h"

#include "platform/text/SystemErrors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace wortava {

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileHandle::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

RegularFile openRegularFile(const QString& path, int flags, mode_t mode) {
    RegularFile out;
    FileHandle fd(::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd.isOpen()) {
        out.error = errno;
        return out;
    }
    if (::fstat(fd.get(), &out.info) != 0) {
        out.error = errno;
        return out;
    }
    if (!S_ISREG(out.info.st_mode)) {
        out.notRegular = true;
        return out;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    out.handle = std::move(fd);
    return out;
}

bool openRegularFile(const QString& path, QFile& file, QString* error) {
    RegularFile opened = openRegularFile(path, O_RDONLY);
    if (!opened.handle.isOpen()) {
        if (error)
            *error =
                opened.notRegular ? QStringLiteral("keine gewöhnliche Datei") : systemErrorText(opened.error);
        return false;
    }
    if (!file.open(opened.handle.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = fileErrorText(file, errno);
        return false;
    }
    opened.handle.release(); // the file closes it now
    return true;
}

namespace {

bool syncPath(const QString& path, int flags) {
    const FileHandle fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC));
    return fd.isOpen() && ::fsync(fd.get()) == 0;
}

} // namespace

bool syncFile(const QString& path) {
    return syncPath(path, O_RDONLY);
}

bool syncFolder(const QString& path) {
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

} // namespace wortava
