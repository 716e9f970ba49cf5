// SPDX-License-Identifier: EUPL-1.2
#include "platform/text/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava;

namespace {

// Something put in a file's place must neither block the open nor be taken for the file. A FIFO
// without a writer would hang a blocking open for good.
TEST(Files, OnlyARegularFileIsKeptAndNothingBlocks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    {
        QFile f(d.filePath(QStringLiteral("datei")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("inhalt");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(d.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    ASSERT_TRUE(d.mkdir(QStringLiteral("ordner")));
    const struct {
        const char* name;
        bool kept;
        bool notRegular;
        int error;
    } cases[] = {
        {"datei", true, false, 0},
        {"fifo", false, true, 0},
        {"ordner", false, true, 0},
        {"fehlt", false, false, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RegularFile f = openRegularFile(d.filePath(QString::fromLatin1(c.name)), O_RDONLY);
        EXPECT_EQ(f.handle.isOpen(), c.kept);
        EXPECT_EQ(f.notRegular, c.notRegular);
        EXPECT_EQ(f.error, c.error);
        if (c.kept) {
            EXPECT_EQ(::fcntl(f.handle.get(), F_GETFL) & O_NONBLOCK, 0) << "reads wait for the disk again";
            EXPECT_NE(::fcntl(f.handle.get(), F_GETFD) & FD_CLOEXEC, 0);
            EXPECT_EQ(f.info.st_size, 6);
        }
        QFile file;
        QString why;
        EXPECT_EQ(openRegularFile(d.filePath(QString::fromLatin1(c.name)), file, &why), c.kept);
        EXPECT_EQ(why.isEmpty(), c.kept) << why.toStdString();
        if (c.kept) {
            EXPECT_EQ(file.readAll(), QByteArray("inhalt"));
        }
    }
    EXPECT_TRUE(syncFile(d.filePath(QStringLiteral("datei"))));
    EXPECT_TRUE(syncFolder(dir.path()));
    EXPECT_FALSE(syncFile(d.filePath(QStringLiteral("fehlt"))));
}

// The handle closes its descriptor once, also after a move.
TEST(Files, TheHandleOwnsItsDescriptor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    {
        FileHandle a(fds[0]);
        FileHandle b(std::move(a));
        EXPECT_FALSE(a.isOpen()); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
        EXPECT_EQ(b.get(), fds[0]);
    }
    EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1) << "closed when the last owner went";
}

} // namespace
