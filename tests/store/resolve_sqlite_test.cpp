// SPDX-License-Identifier: EUPL-1.2
#include "questiondb.h"
#include "store/Database.h"
#include "store/QuestionDatabase.h"
#include "store/RecordCursor.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava::store;
using testsupport::row;

namespace {

// A WAL-mode db1.mdb whose latest row is still only in its "-wal", with the writer kept open.
struct WalDatabase {
    explicit WalDatabase(const QString& folder)
        : path(testsupport::makeQuestionDb(folder, {row("g1", "f1", "r1")})) {
        writer = std::make_unique<Database>(path, OpenMode::ReadWrite);
        writer->exec("PRAGMA journal_mode=WAL");
        writer->exec("PRAGMA wal_autocheckpoint=0");
        writer->exec("INSERT INTO grammatik (Frage) VALUES ('nur im WAL')");
    }
    QString path;
    std::unique_ptr<Database> writer;
};

int rows(const QString& path) {
    RecordCursor cursor;
    cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    return cursor.recordCount();
}

TEST(ResolveSqlite, AWalFileInAFolderThatCannotBeWrittenIsReadFromACopy) {
    QTemporaryDir dir;
    const WalDatabase db(dir.path());
    ASSERT_TRUE(QFile::exists(db.path + "-wal"));
    ResolveOptions options;
    options.folderWritable = false;
    const ResolvedDatabase resolved = resolveQuestionDatabase(dir.path(), options);
    EXPECT_FALSE(resolved.writable);
    EXPECT_FALSE(resolved.path.startsWith(dir.path()));
    EXPECT_TRUE(resolved.readOnlyReason.contains(QStringLiteral("WAL")))
        << resolved.readOnlyReason.toStdString();
    EXPECT_FALSE(resolved.readOnlyReason.contains(QStringLiteral("schreibgeschützt")));
    EXPECT_EQ(rows(resolved.path), 2) << "the rows still in the -wal are there";
    // Made once per run; a change of the original makes a new copy.
    EXPECT_EQ(resolveQuestionDatabase(dir.path(), options).path, resolved.path);
    db.writer->exec("INSERT INTO grammatik (Frage) VALUES ('noch eine')");
    const ResolvedDatabase again = resolveQuestionDatabase(dir.path(), options);
    EXPECT_EQ(rows(again.path), 3);

    // Where the folder can be written, the file itself is used.
    options.folderWritable = true;
    EXPECT_EQ(resolveQuestionDatabase(dir.path(), options).path, db.path);
}

// Without the seam; chmod does not stop root, so this runs only for other users.
TEST(ResolveSqlite, AWalFileInAReallyReadOnlyFolderOpens) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where a folder without write permission can still be written";
    QTemporaryDir dir;
    { const WalDatabase db(dir.path()); } // checkpointed and closed: the file alone, still in WAL mode
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const ResolvedDatabase resolved = resolveQuestionDatabase(dir.path());
    EXPECT_EQ(rows(resolved.path), 2);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(resolved.writable);
}

// The school's case: db1.mdb in WAL mode, file root 0644 in a folder root 0755, no "-wal" or "-shm",
// the program run by a pupil, in that folder or in a folder of the pupil's own where db1.mdb is a link
// to that file. Root sets it up and runs this same test binary as nobody.
constexpr char kWalFolderVariable[] = "WORTAVA_TEST_WAL_FOLDER";

TEST(ResolveSqlite, EveryQuizOfAWalFileInARootFolderOpensForAPupil) {
    if (qEnvironmentVariableIsSet(kWalFolderVariable)) { // the pupil's half
        const QStringList folders = qEnvironmentVariable(kWalFolderVariable).split(QLatin1Char(':'));
        ASSERT_NE(::access(QFile::encodeName(folders[0]).constData(), W_OK), 0);
        for (const QString& folder : folders)
            for (const QuestionTable table :
                 {QuestionTable::Grammatik, QuestionTable::Rechtschreibung, QuestionTable::Zeiten}) {
                SCOPED_TRACE((folder + QLatin1Char(' ') + tableName(table)).toStdString());
                ResolvedDatabase resolved;
                RecordCursor cursor;
                try {
                    resolved = resolveQuestionDatabase(folder);
                    cursor.open(resolved.path, OpenMode::ReadOnly, table);
                } catch (const StoreError& e) {
                    FAIL() << e.message().toStdString();
                }
                EXPECT_FALSE(resolved.writable);
                ASSERT_EQ(cursor.recordCount(), table == QuestionTable::Zeiten ? 3001 : 1);
                EXPECT_EQ(cursor.fields(ColFrage), tableName(table));
                cursor.moveLast();
                EXPECT_TRUE(cursor.fields(ColFrage).has_value());
            }
        EXPECT_FALSE(QFile::exists(folders[0] + QStringLiteral("/db1.mdb-shm")));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up a root-owned folder and to run the check as the user nobody";
    if (QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "runuser is not installed";
    // In /tmp, which nobody can enter, rather than in a private temporary folder.
    QTemporaryDir dir(QStringLiteral("/tmp/wortava-wal-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const auto one = [](const char* frage) { return std::vector{row(frage, "f", "r")}; };
    const QString school = dir.filePath(QStringLiteral("schule"));
    const QString own = dir.filePath(QStringLiteral("klasse"));
    ASSERT_TRUE(QDir().mkdir(school) && QDir().mkdir(own));
    ASSERT_EQ(::chmod(QFile::encodeName(school).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
    const QString path =
        testsupport::makeQuestionDb(school, one("grammatik"), one("rechtschreibung"), one("zeiten"));
    ASSERT_TRUE(QFile::link(path, own + QStringLiteral("/db1.mdb")));
    {
        Database db(path, OpenMode::ReadWrite);
        db.exec("PRAGMA journal_mode=WAL");
        // Large enough that the quiz counts the rows on a second connection.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO zeiten (Frage) SELECT printf('%.400c', 'x') FROM n");
    } // the last connection closes: checkpointed, "-wal" and "-shm" removed, the file stays in WAL mode
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));

    QProcess pupil;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWalFolderVariable), school + QLatin1Char(':') + own);
    env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    env.remove(QStringLiteral("TMPDIR"));
    pupil.setProcessEnvironment(env);
    pupil.setWorkingDirectory(QStringLiteral("/"));
    pupil.setProcessChannelMode(QProcess::MergedChannels);
    pupil.start(
        QStringLiteral("runuser"),
        {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
         QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=ResolveSqlite.EveryQuizOfAWalFileInARootFolderOpensForAPupil")});
    ASSERT_TRUE(pupil.waitForFinished(-1));
    const QString output = QString::fromLocal8Bit(pupil.readAll());
    EXPECT_EQ(pupil.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
