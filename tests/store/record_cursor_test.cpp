// SPDX-License-Identifier: EUPL-1.2
#include "questiondb.h"
#include "store/Database.h"
#include "store/RecordCursor.h"
#include "store/RowCounts.h"
#include "store/StoreError.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

using namespace wortava::store;
using testsupport::row;

namespace {

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = testsupport::makeQuestionDb(
            dir.path(), {row("g1", "f1", "r1"), row("g2", "f2", "r2"), row("g3", "f3", "r3")}, {},
            {row("z1", "zf", "zr")});
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(CursorTest, OpensAtTheFirstRecordAndNotifies) {
    RecordCursor c;
    int moves = 0;
    c.setMoveHandler([&] { ++moves; });
    c.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(c.absolutePosition(), 1);
    EXPECT_EQ(c.recordCount(), 3);
    EXPECT_EQ(c.fields(ColFrage), QStringLiteral("g1"));
    EXPECT_EQ(c.fields(ColBild), std::nullopt);
}

TEST_F(CursorTest, MovesOffBothEndsAndRefusesPositionsOutside) {
    RecordCursor c;
    c.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    c.movePrevious();
    EXPECT_EQ(c.absolutePosition(), RecordCursor::kBeforeFirst);
    EXPECT_THROW(c.fields(ColFrage), StoreError);
    c.moveNext();
    EXPECT_EQ(c.absolutePosition(), 1);
    c.moveLast();
    EXPECT_EQ(c.fields(ColFrage), QStringLiteral("g3"));
    c.moveNext();
    EXPECT_EQ(c.absolutePosition(), RecordCursor::kAfterLast);
    EXPECT_THROW(c.moveNext(), StoreError);
    c.movePrevious();
    EXPECT_EQ(c.absolutePosition(), 3);
    for (int bad : {0, -1, 4, -3})
        EXPECT_THROW(c.setAbsolutePosition(bad), StoreError) << bad;
    EXPECT_EQ(c.absolutePosition(), 3);
    c.setAbsolutePosition(2);
    EXPECT_EQ(c.fields(ColRichtig), QStringLiteral("r2"));
}

TEST_F(CursorTest, NestedNotificationEndsBeforeTheOuterGoesOn) {
    RecordCursor c;
    std::vector<std::string> trace;
    c.setMoveHandler([&] {
        trace.push_back("enter " + std::to_string(c.absolutePosition()));
        if (c.absolutePosition() == RecordCursor::kAfterLast)
            c.setAbsolutePosition(c.recordCount());
        trace.push_back("leave " + std::to_string(c.absolutePosition()));
    });
    c.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    c.moveLast();
    trace.clear();
    c.moveNext();
    const std::vector<std::string> expected = {"enter -3", "enter 3", "leave 3", "leave 3"};
    EXPECT_EQ(trace, expected);
}

TEST_F(CursorTest, TableSwitchAndEmptyTable) {
    RecordCursor c;
    c.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
    c.setRecordSource(QuestionTable::Zeiten);
    c.refresh();
    EXPECT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.fields(ColFrage), QStringLiteral("z1"));
    c.setRecordSource(QuestionTable::Rechtschreibung);
    c.refresh();
    EXPECT_EQ(c.recordCount(), 0);
    EXPECT_FALSE(c.hasCurrent());
    EXPECT_THROW(c.fields(ColFrage), StoreError);
    EXPECT_THROW(c.setAbsolutePosition(1), StoreError);
}

TEST_F(CursorTest, BoundBoxesFollowMovesAndStoreEditsAtTheNextMove) {
    QLineEdit frage, bild, readOnlyBox;
    readOnlyBox.setReadOnly(true);
    {
        RecordCursor c;
        c.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
        c.bind(QStringLiteral("Frage"), &frage);
        c.bind(QStringLiteral("Bild"), &bild);
        c.bind(QStringLiteral("richtige Antwort"), &readOnlyBox);
        EXPECT_EQ(frage.text(), QStringLiteral("g1"));
        // Typed text, as a user types it: the box marks itself modified.
        frage.selectAll();
        frage.insert(QStringLiteral("geändert „ß“"));
        bild.insert(QStringLiteral("hund"));
        readOnlyBox.setText(QStringLiteral("never stored"));
        readOnlyBox.setModified(true);
        c.moveNext();
        EXPECT_EQ(frage.text(), QStringLiteral("g2"));
        EXPECT_FALSE(frage.isModified());
    }
    RecordCursor again;
    again.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    EXPECT_EQ(again.fields(ColFrage), QStringLiteral("geändert „ß“"));
    EXPECT_EQ(again.fields(ColBild), QStringLiteral("hund"));
    EXPECT_EQ(again.fields(ColRichtig), QStringLiteral("r1"));
}

TEST_F(CursorTest, AddNewIsStoredAtTheNextMoveAndDeleteRemovesAtOnce) {
    QLineEdit frage;
    RecordCursor c;
    c.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
    c.bind(QStringLiteral("Frage"), &frage);
    c.addNew();
    EXPECT_EQ(c.recordCount(), 4);
    EXPECT_EQ(c.absolutePosition(), 4);
    EXPECT_TRUE(frage.text().isEmpty());
    frage.insert(QStringLiteral("neu"));
    c.moveNext();
    EXPECT_EQ(c.absolutePosition(), RecordCursor::kAfterLast);
    c.setAbsolutePosition(1);
    c.deleteCurrent();
    EXPECT_FALSE(c.hasCurrent());
    EXPECT_EQ(c.recordCount(), 3);
    c.moveLast();

    RecordCursor reader;
    reader.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    ASSERT_EQ(reader.recordCount(), 3);
    EXPECT_EQ(reader.fields(ColFrage), QStringLiteral("g2"));
    reader.moveLast();
    EXPECT_EQ(reader.fields(ColFrage), QStringLiteral("neu"));
    EXPECT_EQ(reader.fields(ColFalsch), std::nullopt);
}

// After a delete the neighbours of the deleted record are one move away, in either direction.
TEST(CursorDelete, MovesGoToTheNeighboursOfTheDeletedRecord) {
    constexpr int kBof = RecordCursor::kBeforeFirst;
    constexpr int kEof = RecordCursor::kAfterLast;
    struct Case {
        const char* name;
        int records;
        int deleted;               // position of the deleted record
        std::vector<bool> forward; // the moves after the delete: true MoveNext, false MovePrevious
        std::vector<int> positions;
        std::vector<const char*> frage; // nullptr off the ends
    };
    const Case cases[] = {
        {"first, next", 5, 1, {true}, {1}, {"q2"}},
        {"first, previous", 5, 1, {false}, {kBof}, {nullptr}},
        {"middle, next", 5, 3, {true}, {3}, {"q4"}},
        {"middle, previous", 5, 3, {false}, {2}, {"q2"}},
        {"middle, next twice", 5, 3, {true, true}, {3, 4}, {"q4", "q5"}},
        {"middle, previous then next", 5, 3, {false, true}, {2, 3}, {"q2", "q4"}},
        {"last, next", 5, 5, {true}, {kEof}, {nullptr}},
        {"last, previous", 5, 5, {false}, {4}, {"q4"}},
        {"last, next, then previous", 5, 5, {true, false}, {kEof, 4}, {nullptr, "q4"}},
        {"the only record, next", 1, 1, {true}, {kEof}, {nullptr}},
        // An empty table reports kAfterLast wherever the cursor stands.
        {"the only record, previous", 1, 1, {false}, {kEof}, {nullptr}},
    };
    // Large: over a megabyte of pictures' names, so counted and keyed as a large table is.
    const struct {
        const char* name;
        bool large, keptCount, gaps;
    } tables[] = {
        {"small", false, false, false},
        {"large, first opening", true, false, false},
        {"large, count kept", true, true, false},
        {"large, gaps in the keys", true, true, true},
    };
    for (const auto& t : tables) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            QTemporaryDir dir;
            std::vector<testsupport::Row> rows;
            const QString bild = t.large ? QString(1'100'000 / c.records, QLatin1Char('b')) : QString();
            for (int i = 1; i <= c.records; ++i)
                rows.push_back(
                    {QStringLiteral("q%1").arg(i), QStringLiteral("f"), QStringLiteral("r"), {}, bild});
            const QString path = testsupport::makeQuestionDb(dir.path(), rows);
            if (t.gaps)
                Database(path, OpenMode::ReadWrite).exec("UPDATE grammatik SET rowid = 3 * rowid + 1000");
            if (t.keptCount) {
                RecordCursor first;
                first.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
                first.waitForBackground();
            }
            RecordCursor cursor;
            cursor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
            cursor.setAbsolutePosition(c.deleted);
            cursor.deleteCurrent();
            EXPECT_EQ(cursor.recordCount(), c.records - 1);
            for (std::size_t i = 0; i < c.forward.size(); ++i) {
                c.forward[i] ? cursor.moveNext() : cursor.movePrevious();
                EXPECT_EQ(cursor.absolutePosition(), c.positions[i]) << "move " << i;
                if (c.frage[i])
                    EXPECT_EQ(cursor.fields(ColFrage), QString::fromLatin1(c.frage[i])) << "move " << i;
                else
                    EXPECT_FALSE(cursor.hasCurrent()) << "move " << i;
            }
            if (t.keptCount) {
                EXPECT_EQ(rowcounts::kept(Database(path, OpenMode::ReadOnly), QuestionTable::Grammatik),
                          c.records - 1);
            }
        }
    }
}

// A new record that holds no text when it is left is dropped, whichever way it is left.
TEST_F(CursorTest, BlankNewRecordIsNeverStored) {
    struct Case {
        const char* name;
        const char* typed; // typed into the Frage box, then cleared when `erased`
        bool erased;
        std::function<void(RecordCursor&)> leave;
        int storedRows;
        int countAfter;
    };
    const Case cases[] = {
        {"next", nullptr, false, [](RecordCursor& c) { c.moveNext(); }, 3, 3},
        {"previous", nullptr, false, [](RecordCursor& c) { c.movePrevious(); }, 3, 3},
        {"first", nullptr, false, [](RecordCursor& c) { c.moveFirst(); }, 3, 3},
        {"last", nullptr, false, [](RecordCursor& c) { c.moveLast(); }, 3, 3},
        {"a position", nullptr, false, [](RecordCursor& c) { c.setAbsolutePosition(1); }, 3, 3},
        {"another new record", nullptr, false, [](RecordCursor& c) { c.addNew(); }, 3, 4},
        {"commit", nullptr, false, [](RecordCursor& c) { c.commitPending(); }, 3, 3},
        {"reload", nullptr, false, [](RecordCursor& c) { c.refresh(); }, 3, 3},
        {"typed, then erased", "x", true, [](RecordCursor& c) { c.moveNext(); }, 3, 3},
        {"typed", "x", false, [](RecordCursor& c) { c.moveNext(); }, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        path = testsupport::makeQuestionDb(
            dir.path(), {row("g1", "f1", "r1"), row("g2", "f2", "r2"), row("g3", "f3", "r3")});
        QLineEdit frage, bild;
        RecordCursor cursor;
        cursor.bind(QStringLiteral("Frage"), &frage);
        cursor.bind(QStringLiteral("Bild"), &bild);
        cursor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
        cursor.addNew();
        if (c.typed) {
            frage.insert(QString::fromLatin1(c.typed));
            if (c.erased)
                frage.backspace();
        }
        EXPECT_EQ(cursor.isNewRecordBlank(), !c.typed || c.erased);
        c.leave(cursor);
        EXPECT_EQ(cursor.recordCount(), c.countAfter);
        RecordCursor reader;
        reader.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        EXPECT_EQ(reader.recordCount(), c.storedRows);
    }
}

TEST_F(CursorTest, ReadOnlyCursorRefusesWrites) {
    RecordCursor c;
    c.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    EXPECT_THROW(c.addNew(), StoreError);
    EXPECT_THROW(c.deleteCurrent(), StoreError);
    EXPECT_EQ(c.recordCount(), 3);
}

TEST(CursorOpen, MissingDamagedOrIncompleteDatabasesAreErrorsAndNothingIsCreated) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("db1.mdb"));
    RecordCursor c;
    EXPECT_THROW(c.open(missing, OpenMode::ReadOnly, QuestionTable::Grammatik), StoreError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString text = dir.filePath(QStringLiteral("text.mdb"));
    testsupport::writeFile(text, QByteArray("Standard Jet DB, but not really\n").repeated(100));
    EXPECT_THROW(c.open(text, OpenMode::ReadOnly, QuestionTable::Grammatik), StoreError);

    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    testsupport::writeFile(empty, {});
    EXPECT_THROW(c.open(empty, OpenMode::ReadOnly, QuestionTable::Zeiten), StoreError);
    EXPECT_FALSE(c.isOpen());
}

TEST(CursorOpen, AMissingColumnOrTableGetsTheDamagedTableMessageNotItsNameAsText) {
    const struct {
        const char* what;
        const char* damage;
        const char* named; // what the message names
    } cases[] = {
        {"a question column dropped", "ALTER TABLE grammatik DROP COLUMN \"falsche Antwort\"",
         "falsche Antwort"},
        {"the picture column renamed", "ALTER TABLE grammatik RENAME COLUMN Bild TO Bildname", "Bild"},
        {"the table gone", "DROP TABLE grammatik", "grammatik"},
        // Same columns, but no row ids: a quiz of empty boxes if it were opened.
        {"a view in the table's place",
         "ALTER TABLE grammatik RENAME TO alt; CREATE VIEW Grammatik AS SELECT * FROM alt", "Abfrage"},
        {"a table without row ids",
         "DROP TABLE grammatik; CREATE TABLE grammatik (ID INTEGER PRIMARY KEY, Frage TEXT, "
         "\"falsche Antwort\" TEXT, \"richtige Antwort\" TEXT, Schwierigkeitsgrad TEXT, Bild TEXT) "
         "WITHOUT ROWID",
         "rowid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = testsupport::makeQuestionDb(dir.path(), {row("g1", "f1", "r1")});
        {
            Database db(path, OpenMode::ReadWrite);
            db.exec(c.damage);
        }
        RecordCursor cursor;
        try {
            cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Die Fragendatenbank enthält die nötige Tabelle")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
        }
        EXPECT_FALSE(cursor.isOpen());
    }

    // Every connection refuses an unknown name in double quotes instead of reading it as text.
    QTemporaryDir dir;
    const Database db(testsupport::makeQuestionDb(dir.path(), {row("g1", "f1", "r1")}), OpenMode::ReadOnly);
    EXPECT_THROW(Statement(db, "SELECT \"gibt es nicht\" FROM grammatik"), StoreError);
}

TEST_F(CursorTest, ARecordDeletedByAnotherConnectionReadsAsNulls) {
    RecordCursor quiz, editor;
    quiz.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
    editor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
    editor.setAbsolutePosition(2);
    editor.deleteCurrent();
    quiz.setAbsolutePosition(2);
    EXPECT_TRUE(quiz.hasCurrent());
    for (int col = ColFrage; col <= ColBild; ++col)
        EXPECT_EQ(quiz.fields(col), std::nullopt);
}

} // namespace

namespace {

// Large tables count and read their keys in the background; the cursor must behave the same
// meanwhile, whether the keys run without gaps (found from the count alone) or not.
struct LargeCase {
    const char* name;
    const char* change; // run after filling rows 1 to 4000
};

class LargeTable : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeTable, BehavesAsASmallOneWhileItsKeysArriveInTheBackground) {
    constexpr int kRows = 4000;
    QTemporaryDir dir;
    const QString path = testsupport::makeQuestionDb(dir.path());
    std::vector<int> keys; // what the cursor must show, in order
    {
        Database db(path, OpenMode::ReadWrite);
        db.exec("BEGIN");
        Statement insert(db, "INSERT INTO \"zeiten\" (\"Frage\", \"richtige Antwort\") VALUES (?, ?)");
        const QString filler(1200, QLatin1Char('x'));
        for (int i = 1; i <= kRows; ++i) {
            insert.reset();
            insert.bind(1, std::optional<QString>(QString::number(i)));
            insert.bind(2, std::optional<QString>(filler));
            insert.step();
        }
        db.exec(GetParam().change);
        db.exec("COMMIT");
        Statement left(db, "SELECT \"Frage\" FROM \"zeiten\" ORDER BY rowid");
        while (left.step())
            keys.push_back(left.text(0)->toInt());
    }
    const auto frage = [&](std::size_t index) { return QString::number(keys.at(index)); };
    const auto n = static_cast<std::int32_t>(keys.size());
    for (int round = 0; round < 3; ++round) {
        RecordCursor c;
        int moves = 0;
        c.setMoveHandler([&] { ++moves; });
        c.open(path, OpenMode::ReadWrite, QuestionTable::Zeiten);
        EXPECT_EQ(c.absolutePosition(), 1);
        EXPECT_EQ(c.fields(ColFrage), frage(0));
        c.moveNext(); // answered before the load has got far, if at all
        c.moveNext();
        c.movePrevious();
        EXPECT_EQ(c.absolutePosition(), 2);
        EXPECT_EQ(c.fields(ColFrage), frage(1));
        EXPECT_EQ(c.recordCount(), n);
        c.setAbsolutePosition(n / 2);
        EXPECT_EQ(c.fields(ColFrage), frage(static_cast<std::size_t>(n / 2 - 1)));
        c.moveLast();
        EXPECT_EQ(c.fields(ColFrage), frage(keys.size() - 1));
        c.moveNext();
        EXPECT_EQ(c.absolutePosition(), RecordCursor::kAfterLast);
        c.movePrevious();
        EXPECT_EQ(c.absolutePosition(), n);
        EXPECT_EQ(moves, 8);
    }
    {
        // Left while its keys still load: the load ends with the cursor.
        RecordCursor left;
        left.open(path, OpenMode::ReadOnly, QuestionTable::Zeiten);
    }
    RecordCursor editor;
    editor.open(path, OpenMode::ReadWrite, QuestionTable::Zeiten);
    editor.setAbsolutePosition(3);
    editor.deleteCurrent();
    editor.setAbsolutePosition(3);
    EXPECT_EQ(editor.fields(ColFrage), frage(3)) << "the rows after a deleted one move up";
    EXPECT_EQ(editor.recordCount(), n - 1);
    editor.moveLast();
    EXPECT_EQ(editor.fields(ColFrage), frage(keys.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LargeTable,
    ::testing::Values(LargeCase{"WithGaps", "DELETE FROM \"zeiten\" WHERE rowid % 1000 = 0"},
                      LargeCase{"WithoutGaps", "SELECT 0"},
                      LargeCase{"WithoutGapsFromAHigherStart", "DELETE FROM \"zeiten\" WHERE rowid <= 10"},
                      LargeCase{"GapAtTheEnd", "DELETE FROM \"zeiten\" WHERE rowid = 3999"},
                      LargeCase{"WithoutGapsBelowZero",
                                "UPDATE \"zeiten\" SET rowid = rowid - 9000000000000000000"},
                      // The key range is wider than a signed 64-bit difference can hold.
                      LargeCase{"KeysAtBothEndsOfTheRange",
                                "UPDATE \"zeiten\" SET rowid = CASE rowid WHEN 1 THEN -9223372036854775808 "
                                "WHEN 4000 THEN 9223372036854775807 ELSE rowid END"}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace

// The editor deletes and adds while a table with gaps still has its keys read in the background;
// the scan then sees the table after those writes, and the positions must still be those of the
// table as counted, with the changes made on top.
TEST(CursorDelete, WritesWhileTheKeysAreReadKeepThePositions) {
    QTemporaryDir dir;
    const QString path = testsupport::makeQuestionDb(dir.path());
    {
        Database db(path, OpenMode::ReadWrite);
        db.exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 600) "
                "INSERT INTO grammatik (rowid, Frage, Bild) SELECT 2 * i, 'q' || i, printf('%.2000c', 'x') "
                "FROM c");
    }
    std::mutex m;
    std::condition_variable changed;
    bool reached = false, go = false;
    KeyLoader::setBeforeKeyScan([&] {
        std::unique_lock lock(m);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
    });
    RecordCursor cursor;
    QLineEdit frage;
    cursor.bind(QStringLiteral("Frage"), &frage);
    cursor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return reached; });
    }
    EXPECT_EQ(cursor.recordCount(), 600);
    cursor.setAbsolutePosition(1); // known without the key list
    cursor.deleteCurrent();
    cursor.addNew();
    frage.setText(QStringLiteral("neu"));
    frage.setModified(true);
    cursor.commitPending();
    {
        const std::lock_guard lock(m);
        go = true;
    }
    changed.notify_all();
    cursor.waitForBackground();
    KeyLoader::setBeforeKeyScan(nullptr);

    EXPECT_EQ(cursor.recordCount(), 600);
    for (const auto& [position, text] : std::vector<std::pair<int, const char*>>{
             {1, "q2"}, {2, "q3"}, {300, "q301"}, {599, "q600"}, {600, "neu"}}) {
        cursor.setAbsolutePosition(position);
        EXPECT_EQ(cursor.fields(ColFrage), QString::fromLatin1(text)) << position;
    }
}
