// SPDX-License-Identifier: EUPL-1.2
// Another machine's program, for the locking tests:
//   append PATH ID COUNT   appends COUNT numbered blocks through the quiz's own append
//   rounds PATH ID COUNT   the same as rounds with their journal line (k right, id wrong)
//   hold PATH              takes the whole-file lock for random short spells until killed; ends
//                          with status 3 if the file grew while it held the lock
//   holdfor PATH MS        takes the lock once, says "locked", keeps it MS milliseconds
//   holduntil PATH         takes the lock once, says "locked", keeps it until a line or the end of
//                          standard input
#include "quiz/model/ResultsFile.h"
#include "results_lock_blocks.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool lock(int fd, short type) {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLKW, &whole) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const bool rounds = mode == QLatin1String("rounds");
    if ((rounds || mode == QLatin1String("append")) && argc == 5) {
        const int id = std::atoi(argv[3]);
        const int count = std::atoi(argv[4]);
        // Far longer than any spell of the holder: here every append must get through.
        const int lockWaitMs = 60000;
        for (int k = 1; k <= count; ++k) {
            QString error, journalError;
            const bool ok = rounds ? wortava::quiz::appendRound(path, locktest::blockLog(id, k), {k, id},
                                                                &error, &journalError, {}, lockWaitMs)
                                   : wortava::quiz::appendToResultsFile(path, locktest::blockLog(id, k),
                                                                        &error, {}, lockWaitMs);
            if (!ok || !journalError.isEmpty()) {
                std::fprintf(stderr, "block %d: %s%s\n", k, error.toLocal8Bit().constData(),
                             journalError.toLocal8Bit().constData());
                return 1;
            }
        }
        return 0;
    }
    const int fd = ::open(argv[2], O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return 1;
    if (mode == QLatin1String("hold")) {
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> spell(0, 3000); // microseconds
        for (;;) {
            if (!lock(fd, F_WRLCK))
                return 1;
            struct stat before {
            }, after{};
            ::fstat(fd, &before);
            ::usleep(static_cast<useconds_t>(spell(random)));
            ::fstat(fd, &after);
            if (after.st_size != before.st_size) {
                std::fprintf(stderr, "appended to while locked: %lld -> %lld bytes\n",
                             static_cast<long long>(before.st_size), static_cast<long long>(after.st_size));
                return 3;
            }
            lock(fd, F_UNLCK);
            ::usleep(static_cast<useconds_t>(spell(random)));
        }
    }
    if (mode == QLatin1String("holdfor") && argc == 4) {
        if (!lock(fd, F_WRLCK))
            return 1;
        std::puts("locked");
        std::fflush(stdout);
        ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
        return 0;
    }
    if (mode == QLatin1String("holduntil") && argc == 3) {
        if (!lock(fd, F_WRLCK))
            return 1;
        std::puts("locked");
        std::fflush(stdout);
        std::getchar();
        return 0;
    }
    return 2;
}
