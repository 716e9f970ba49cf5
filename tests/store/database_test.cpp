// SPDX-License-Identifier: EUPL-1.2
#include "questiondb.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace wortava::store;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = testsupport::makeQuestionDb(dir_.path(), {testsupport::row("vorhanden", "a", "b")});
        db_ = std::make_unique<Database>(path_, OpenMode::ReadWrite);
    }

    void insert(const char* frage) {
        Statement st(*db_, "INSERT INTO grammatik (Frage) VALUES (?)");
        st.bind(1, std::optional<QString>(QString::fromUtf8(frage)));
        st.step();
    }

    // What another connection sees: only what was committed.
    QStringList storedQuestions() const {
        const Database other(path_, OpenMode::ReadOnly);
        Statement st(other, "SELECT Frage FROM grammatik ORDER BY rowid");
        QStringList questions;
        while (st.step())
            questions << st.text(0).value_or(QString());
        return questions;
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Database> db_;
};

TEST_F(DatabaseTest, CommittedTransactionKeepsItsRows) {
    for (const auto kind : {Transaction::Kind::Deferred, Transaction::Kind::Immediate}) {
        Transaction tx(*db_, kind);
        insert("neu");
        tx.commit();
    }
    EXPECT_EQ(storedQuestions(), QStringList({"vorhanden", "neu", "neu"}));
}

TEST_F(DatabaseTest, TransactionEndingWithoutCommitRollsBack) {
    {
        Transaction tx(*db_, Transaction::Kind::Immediate);
        insert("verworfen");
        Statement del(*db_, "DELETE FROM grammatik WHERE Frage = 'vorhanden'");
        del.step();
    }
    EXPECT_EQ(storedQuestions(), QStringList({"vorhanden"}));
    // The connection is usable again: no transaction is left open on it.
    Transaction again(*db_);
    insert("danach");
    again.commit();
    EXPECT_EQ(storedQuestions(), QStringList({"vorhanden", "danach"}));
}

TEST_F(DatabaseTest, ExceptionInsideTransactionRollsBackWhatCameBefore) {
    // A failing statement, as a full disk or a damaged table would give, and any other exception.
    const std::function<void()> failures[] = {
        [&] {
            Statement st(*db_, "INSERT INTO grammatik (ID) VALUES ((SELECT ID FROM grammatik LIMIT 1))");
            st.step();
        },
        [] { throw std::runtime_error("abgebrochen"); },
    };
    for (const auto& fail : failures) {
        try {
            Transaction tx(*db_);
            insert("halb");
            fail();
            tx.commit();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception&) {
        }
        EXPECT_EQ(storedQuestions(), QStringList({"vorhanden"}));
    }
    // Nothing of the failed attempts lingers on the connection to be committed with the next change.
    Transaction next(*db_);
    insert("danach");
    next.commit();
    EXPECT_EQ(storedQuestions(), QStringList({"vorhanden", "danach"}));
}

TEST_F(DatabaseTest, LastInsertIdAndChangeCountDescribeTheLastChange) {
    insert("zwei");
    const std::int64_t id = db_->lastInsertId();
    Statement key(*db_, "SELECT max(rowid) FROM grammatik");
    ASSERT_TRUE(key.step());
    EXPECT_EQ(id, key.int64(0));
    EXPECT_EQ(db_->changeCount(), 1);

    struct Case {
        const char* sql;
        std::int64_t changed;
    };
    const Case cases[] = {
        {"UPDATE grammatik SET Bild = 'x.wmf'", 2},
        {"UPDATE grammatik SET Bild = 'y.wmf' WHERE Frage = 'fehlt'", 0},
        {"DELETE FROM grammatik WHERE Frage = 'zwei'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Statement st(*db_, c.sql);
        st.step();
        EXPECT_EQ(db_->changeCount(), c.changed);
    }
    // A change does not move the id of the last insert.
    EXPECT_EQ(db_->lastInsertId(), id);
}

TEST_F(DatabaseTest, StopWhenEndsARunningStatementUntilTheWatchEnds) {
    // Counts far enough that only the stop can end it in time.
    const char* endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 2000000000) "
                          "SELECT count(*) FROM n";
    std::atomic<bool> stop{true};
    db_->stopWhen(&stop);
    Statement first(*db_, endless);
    EXPECT_THROW(first.step(), StoreError);
    db_->stopWhen(nullptr);
    Statement small(*db_, "SELECT count(*) FROM grammatik");
    ASSERT_TRUE(small.step());
    EXPECT_EQ(small.int64(0), 1);
}

} // namespace

namespace {

bool hasEnglish(const QString& text) {
    for (const char* word : {"no such", "error", "constraint", "failed", "syntax", "unable"})
        if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// SQLite's messages are English; what a damaged or foreign table makes the store say is German.
TEST_F(DatabaseTest, TheFailuresATableCanCauseAreToldInGerman) {
    db_->exec("CREATE TABLE strikt (a INTEGER NOT NULL)");
    const struct {
        const char* sql;
        const char* says;
    } cases[] = {
        {"SELECT Fehlt FROM grammatik", "die Spalte „Fehlt“ fehlt"},
        {"SELECT * FROM gibtsnicht", "die Tabelle „gibtsnicht“ fehlt"},
        {"INSERT INTO strikt VALUES (NULL)", "eine Regel der Tabelle verbietet diese Änderung"},
        {"SELEKT 1", "die Tabelle passt nicht zu Wortava"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            Statement st(*db_, c.sql);
            st.step();
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            EXPECT_FALSE(hasEnglish(e.message())) << e.message().toStdString();
        }
    }
}

} // namespace
