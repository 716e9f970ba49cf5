// SPDX-License-Identifier: EUPL-1.2
// Opening a file that others may replace (a shared folder, a pupil's results), and syncing to disk:
// each written once, for the program and the tools.
#pragma once

#include <QString>
#include <sys/stat.h>

class QFile;

namespace wortava {

// Owns a file descriptor and closes it, unless it is released.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept
        : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release();

private:
    int fd_ = -1;
};

struct RegularFile {
    FileHandle handle; // open only when the path was opened and is a regular file
    struct stat info {};
    int error = 0;           // errno of a failed open, else 0
    bool notRegular = false; // opened, but a FIFO, device, folder ...; closed again
};

// Opens without blocking (a FIFO would wait for a writer, a device for its line) and keeps the file
// only when it is a regular one, checked on the open descriptor; the flag is cleared again, so reads
// and writes then wait for the disk as they should. O_CLOEXEC is always added.
RegularFile openRegularFile(const QString& path, int flags, mode_t mode = 0);

// Read-only into `file`, which then owns the descriptor; false with a German reason.
bool openRegularFile(const QString& path, QFile& file, QString* error);

// fsync of a file or a folder; false when it failed.
bool syncFile(const QString& path);
bool syncFolder(const QString& path);

} // namespace wortava
