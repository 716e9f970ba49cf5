// SPDX-License-Identifier: EUPL-1.2
#include "platform/access/AccessSettings.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class AccessToolTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString userFile() const { return path("home/Wortava/Wortava.conf"); }
    QString systemFile() const { return path("etc/Wortava/Wortava.conf"); }

    // Runs the built tool against the temporary files, with `input` as a non-terminal stdin.
    ToolRun run(QStringList args, const QByteArray& input) const {
        args << "--user-file" << userFile() << "--system-file" << systemFile();
        QProcess p;
        p.start(QStringLiteral(WORTAVA_BIN_DIR "/wortava-access"), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    QTemporaryDir dir;
};

int fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST_F(AccessToolTest, SetsNameAndPasswordWithNewSaltEachTime) {
    const ToolRun first = run({"--name", "Direktorin"}, "Neues Kennwort 1\n");
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QFile::encodeName(userFile()))) << first.out.toStdString();
    for (const QByteArray& text : {first.out, first.err, readFile(userFile())})
        EXPECT_FALSE(text.contains("Kennwort 1"));
    EXPECT_EQ(fileMode(userFile()), 0600);

    const AccessSettings a = AccessSettings::load({systemFile(), userFile(), ::getuid()});
    EXPECT_EQ(a.origin(), AccessSettings::Origin::UserFile);
    EXPECT_TRUE(a.matchesName("Direktorin"));
    EXPECT_TRUE(a.matchesPassword("Neues Kennwort 1"));
    EXPECT_FALSE(a.matchesPassword("Tafelbuk"));

    // Same password again, name kept: a fresh salt and so a different hash.
    const QByteArray before = readFile(userFile());
    const ToolRun second = run({}, "Neues Kennwort 1\r\n");
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_NE(readFile(userFile()), before);
    const AccessSettings b = AccessSettings::readFile(userFile());
    EXPECT_TRUE(b.matchesName("Direktorin"));
    EXPECT_TRUE(b.matchesPassword("Neues Kennwort 1"));
}

TEST_F(AccessToolTest, RefusesBadPasswordsAndLeavesTheFile) {
    ASSERT_EQ(run({}, "erstes\n").exitCode, 0);
    const QByteArray before = readFile(userFile());
    const struct {
        const char* title;
        QByteArray input;
    } rows[] = {
        {"nothing", ""},
        {"empty line", "\n"},
        {"only CR LF", "\r\n"},
        {"not UTF-8", "Gr\xfc\xdf"
                      "e\n"},
        {"too long", QByteArray(5000, 'x') + "\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        const ToolRun refused = run({}, r.input);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_FALSE(refused.err.isEmpty());
        EXPECT_EQ(readFile(userFile()), before);
    }
    EXPECT_EQ(run({"--name", ""}, "pw\n").exitCode, 1);
    EXPECT_EQ(run({"unerwartet"}, "pw\n").exitCode, 2);
    EXPECT_EQ(readFile(userFile()), before);
    EXPECT_TRUE(AccessSettings::readFile(userFile()).matchesPassword("erstes"));
}

TEST_F(AccessToolTest, SystemOptionWritesTheFileThatWins) {
    ASSERT_EQ(run({}, "benutzer\n").exitCode, 0);
    const ToolRun r = run({"--system", "--name", "Hausmeister"}, "system-pw\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QFile::encodeName(systemFile())));
    // Every account's program must read it.
    EXPECT_EQ(fileMode(systemFile()), 0644);
    const AccessSettings a = AccessSettings::load({systemFile(), userFile(), ::getuid()});
    EXPECT_EQ(a.origin(), AccessSettings::Origin::SystemFile);
    EXPECT_TRUE(a.matchesName("Hausmeister"));
    EXPECT_TRUE(a.matchesPassword("system-pw"));
    EXPECT_FALSE(a.matchesPassword("benutzer"));

    // Writing the user's file now works but says that it does not count.
    const ToolRun user = run({}, "egal\n");
    EXPECT_EQ(user.exitCode, 0);
    EXPECT_TRUE(user.err.contains(QFile::encodeName(systemFile())));
}

// An ordinary account asking for the system file is told that root is needed, and how.
TEST(AccessToolAccount, SystemWithoutRootSaysRootRightsAreNeeded) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the tool as an ordinary account";
    if (QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "runuser is not installed";
    QProcess p;
    p.start(QStringLiteral("runuser"),
            {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
             QStringLiteral(WORTAVA_BIN_DIR "/wortava-access"), QStringLiteral("--system")});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.write("kennwort\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains(QStringLiteral("Permission denied")) && err.contains(QStringLiteral("runuser")))
        GTEST_SKIP() << "the build folder cannot be reached from the account nobody";
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("Root-Rechte nötig: sudo wortava-access --system")))
        << err.toStdString();
}

// The check a teacher (or the package's test) runs as the pupil's account: it writes nothing.
TEST_F(AccessToolTest, CheckSaysWhetherAPasswordUnlocksForThisAccount) {
    // No file at all: the first start's default, kept in memory only.
    ToolRun r = run({"--check"}, "Tafelbuk\n");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(userFile()));
    EXPECT_FALSE(QFile::exists(systemFile()));

    ASSERT_EQ(run({"--system"}, "k7dm-3qhx-a9tr\n").exitCode, 0);
    const struct {
        QStringList args;
        QByteArray input;
        int exitCode;
    } rows[] = {
        {{"--check"}, "k7dm-3qhx-a9tr\n", 0},
        {{"--check", "--name", "Schulleiterin"}, "k7dm-3qhx-a9tr\n", 0},
        {{"--check", "--name", "Hausmeister"}, "k7dm-3qhx-a9tr\n", 1},
        {{"--check"}, "Tafelbuk\n", 1},
        {{"--check"}, "k7dm-3qhx-a9t\n", 1},
        {{"--check"}, "", 1},
        {{"--check", "--system"}, "k7dm-3qhx-a9tr\n", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString() + " <- " + row.input.toStdString());
        r = run(row.args, row.input);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("k7dm") || r.err.contains("k7dm"));
    }
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST_F(AccessToolTest, HelpHidesTheTestOptions) {
    QProcess p;
    p.start(QStringLiteral(WORTAVA_BIN_DIR "/wortava-access"), {"--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QByteArray help = p.readAllStandardOutput();
    EXPECT_TRUE(help.contains("--system"));
    EXPECT_TRUE(help.contains("--name"));
    EXPECT_FALSE(help.contains("--user-file"));
}

} // namespace
