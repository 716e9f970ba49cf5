// SPDX-License-Identifier: EUPL-1.2
// Regression tests for faults of the record cursor that the editor ran into.
#include "editor_fixture.h"

#include "store/RecordCursor.h"
#include "store/StoreError.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace wortava::store;
using editortest::ExclusiveLock;
using editortest::Row;
using editortest::tagged;

namespace {

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The same row ids in both tables, so that a write to the wrong table hits a real row.
        path = editortest::makeDatabase(dir.path(), {tagged(1, "G1"), tagged(2, "G2")},
                                        {tagged(1, "R1"), tagged(2, "R2")}, {});
        cursor.bind(QStringLiteral("Frage"), &frage);
        cursor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
    }

    void type(const QString& text) {
        frage.setText(text);
        frage.setModified(true);
    }

    QTemporaryDir dir;
    QString path;
    QLineEdit frage;
    RecordCursor cursor;
};

TEST_F(CursorTest, EditPendingAtATableSwitchGoesToTheTableItWasTypedIn) {
    type("G1 geändert");
    cursor.setRecordSource(QuestionTable::Rechtschreibung);
    cursor.refresh();
    EXPECT_EQ(frage.text(), "R1");
    EXPECT_EQ(editortest::readTable(path, "grammatik")[0].columns[0], "G1 geändert");
    EXPECT_EQ(editortest::readTable(path, "rechtschreibung")[0], tagged(1, "R1"));
}

TEST_F(CursorTest, NewRecordPendingAtATableSwitchGoesToTheTableItWasAddedTo) {
    cursor.addNew();
    type("neu");
    cursor.setRecordSource(QuestionTable::Zeiten);
    cursor.refresh();
    EXPECT_EQ(editortest::readTable(path, "grammatik").size(), 3u);
    EXPECT_TRUE(editortest::readTable(path, "zeiten").empty());
}

TEST_F(CursorTest, DeleteAfterANamedButNotReloadedTableHitsTheLoadedOne) {
    cursor.setRecordSource(QuestionTable::Rechtschreibung);
    cursor.deleteCurrent();
    EXPECT_EQ(editortest::readTable(path, "grammatik"), std::vector<Row>{tagged(2, "G2")});
    EXPECT_EQ(editortest::readTable(path, "rechtschreibung").size(), 2u);
}

// A move whose record cannot be read must not leave the boxes showing the record it left while
// the cursor stands on another: the next edit would go to the wrong row.
TEST_F(CursorTest, RefusedReadKeepsTheCursorOnTheRecordItWasOn) {
    {
        ExclusiveLock lock(path);
        EXPECT_THROW(cursor.moveNext(), StoreError);
        EXPECT_EQ(cursor.absolutePosition(), 1);
        EXPECT_EQ(cursor.fields(1), "G1");
        EXPECT_EQ(frage.text(), "G1");
    }
    type("G1 neu");
    cursor.moveNext();
    EXPECT_EQ(frage.text(), "G2");
    const auto rows = editortest::readTable(path, "grammatik");
    EXPECT_EQ(rows[0].columns[0], "G1 neu");
    EXPECT_EQ(rows[1], tagged(2, "G2"));
}

TEST_F(CursorTest, RefusedReloadStandsOnNoRecordAndWritesNothing) {
    {
        ExclusiveLock lock(path);
        cursor.setRecordSource(QuestionTable::Rechtschreibung);
        EXPECT_THROW(cursor.refresh(), StoreError);
    }
    EXPECT_FALSE(cursor.hasCurrent());
    EXPECT_EQ(cursor.recordCount(), 0);
    EXPECT_EQ(frage.text(), "");
    type("wohin?");
    EXPECT_NO_THROW(cursor.commitPending());
    cursor.refresh();
    EXPECT_EQ(frage.text(), "R1");
    EXPECT_EQ(cursor.recordCount(), 2);
    EXPECT_EQ(editortest::readTable(path, "grammatik"), (std::vector<Row>{tagged(1, "G1"), tagged(2, "G2")}));
    EXPECT_EQ(editortest::readTable(path, "rechtschreibung"),
              (std::vector<Row>{tagged(1, "R1"), tagged(2, "R2")}));
}

} // namespace
