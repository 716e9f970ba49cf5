// SPDX-License-Identifier: EUPL-1.2
#include "questiondb.h"
#include "store/Database.h"
#include "store/RecordCursor.h"
#include "store/RowCounts.h"

#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wortava::store;

namespace {

constexpr int kRows = 1000;

// Another program on the same file: the plain SQLite library, none of the store's code.
class OtherClient {
public:
    explicit OtherClient(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // A cursor's background check may be reading the table meanwhile.
        sqlite3_busy_timeout(db_, 20000);
    }
    ~OtherClient() { sqlite3_close(db_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    void exec(const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    std::int64_t value(const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
};

// A grammar table of over a megabyte: counted and keyed in the background, as a large one is.
QString makeLargeTable(const QString& folder) {
    const QString path = testsupport::makeQuestionDb(folder);
    OtherClient other(path);
    other.exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
               "INSERT INTO grammatik (Frage, \"richtige Antwort\", Bild) SELECT 'q' || i, 'r', "
               "printf('%.1200c', 'x') FROM c");
    return path;
}

std::optional<std::int64_t> keptCount(const QString& path) {
    const Database db(path, OpenMode::ReadOnly);
    return rowcounts::kept(db, QuestionTable::Grammatik);
}

// Opens the table, lets the background work end and returns the count the cursor then holds.
std::int32_t openAndSettle(const QString& path, OpenMode mode = OpenMode::ReadOnly) {
    RecordCursor cursor;
    cursor.open(path, mode, QuestionTable::Grammatik);
    cursor.waitForBackground();
    return cursor.recordCount();
}

TEST(RowCount, KeptRightWhileAnotherClientInsertsAndDeletes) {
    QTemporaryDir dir;
    const QString path = makeLargeTable(dir.path());
    EXPECT_EQ(keptCount(path), std::nullopt) << "a file from before has no kept count";
    // The quiz opens read-only; the counts go in on a connection of their own.
    EXPECT_EQ(openAndSettle(path), kRows);
    EXPECT_EQ(keptCount(path), kRows);

    OtherClient other(path);
    other.exec("INSERT INTO grammatik (Frage) VALUES ('n1'), ('n2'), ('n3')");
    other.exec("DELETE FROM grammatik WHERE rowid % 100 = 0");
    other.exec("BEGIN; DELETE FROM grammatik WHERE rowid < 5; ROLLBACK");
    EXPECT_EQ(keptCount(path), other.value("SELECT count(*) FROM grammatik"));

    RecordCursor cursor;
    cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    EXPECT_EQ(cursor.recordCount(), kRows + 3 - 10);
    cursor.setAbsolutePosition(cursor.recordCount());
    EXPECT_EQ(cursor.fields(ColFrage), QStringLiteral("n3"));
    cursor.setAbsolutePosition(100);
    EXPECT_EQ(cursor.fields(ColFrage), QStringLiteral("q101")) << "q100 was deleted";

    other.exec("DELETE FROM grammatik");
    EXPECT_EQ(keptCount(path), 0);
}

// What another tool may leave behind; each time the next opening finds the right count and stores it.
TEST(RowCount, AWrongOrUnkeptCountIsRepairedAtTheNextOpening) {
    const struct {
        const char* name;
        const char* change;
    } cases[] = {
        {"count too small", "UPDATE wortava_row_counts SET row_count = row_count - 7"},
        {"count too large", "UPDATE wortava_row_counts SET row_count = row_count + 7"},
        {"count not a number", "UPDATE wortava_row_counts SET row_count = 'viele'"},
        {"count row deleted", "DELETE FROM wortava_row_counts"},
        {"counts table dropped", "DROP TABLE wortava_row_counts"},
        {"delete trigger dropped, rows deleted",
         "DROP TRIGGER wortava_count_grammatik_delete; DELETE FROM grammatik WHERE rowid % 3 = 0"},
        {"insert trigger altered, rows added",
         "DROP TRIGGER wortava_count_grammatik_insert; CREATE TRIGGER wortava_count_grammatik_insert "
         "AFTER INSERT ON grammatik BEGIN SELECT 1; END; INSERT INTO grammatik (Frage) VALUES ('n')"},
        {"table rebuilt by a tool",
         "ALTER TABLE grammatik RENAME TO alt; CREATE TABLE grammatik AS SELECT * FROM alt WHERE "
         "rowid > 50; DROP TABLE alt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = makeLargeTable(dir.path());
        openAndSettle(path, OpenMode::ReadWrite);
        std::int64_t expected = 0;
        {
            OtherClient other(path);
            other.exec(c.change);
            expected = other.value("SELECT count(*) FROM grammatik");
        }
        EXPECT_EQ(openAndSettle(path), expected);
        EXPECT_EQ(keptCount(path), expected);
        RecordCursor cursor;
        cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        EXPECT_EQ(cursor.recordCount(), expected) << "taken from the repaired count";
        cursor.moveLast();
        EXPECT_EQ(cursor.absolutePosition(), expected);
    }
}

// As an ordinary user on a file it may not write: nothing can be added to the file, so the rows are
// counted, and the count is exact even when the kept one is wrong.
TEST(RowCount, AReadOnlyFileIsCountedAndLeftAsItIs) {
    const struct {
        const char* name;
        bool installed;
        const char* change;
    } cases[] = {
        {"never opened for writing", false, nullptr},
        {"kept count wrong", true, "UPDATE wortava_row_counts SET row_count = 900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = makeLargeTable(dir.path());
        if (c.installed)
            openAndSettle(path);
        if (c.change)
            OtherClient(path).exec(c.change);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);

        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Root writes any file: the check runs as nobody then.
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(10);
            int failure = 0;
            try {
                RecordCursor cursor;
                cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
                if (cursor.recordCount() != kRows)
                    failure = 11;
                cursor.setAbsolutePosition(kRows);
                if (cursor.fields(ColFrage) != QStringLiteral("q1000"))
                    failure = 12;
                cursor.waitForBackground();
                if (cursor.recordCount() != kRows)
                    failure = 13;
            } catch (...) {
                failure = 14;
            }
            _exit(failure);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no user switch, 11/13 count, 12 record, 14 error";
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file is unchanged";
    }
}

} // namespace
