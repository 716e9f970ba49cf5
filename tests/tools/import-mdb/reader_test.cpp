// SPDX-License-Identifier: EUPL-1.2
#include "JetReader.h"
#include "jet_support.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace wortava;
using jettest::mdbFixture;

namespace {

QStringList readerDump(const jet::JetReader& reader, store::QuestionTable table) {
    QStringList lines;
    reader.readRows(table, [&](const jet::JetRow& row) {
        QStringList cells{row.key ? QString::fromStdString(*row.key) : QStringLiteral("\\N")};
        for (const auto& v : row.values)
            cells << (v ? jettest::copyEscape(QString::fromStdString(*v)) : QStringLiteral("\\N"));
        lines << cells.join(QLatin1Char('\t'));
    });
    return lines;
}

const std::array<store::QuestionTable, 3> kTables = {
    store::QuestionTable::Grammatik, store::QuestionTable::Rechtschreibung, store::QuestionTable::Zeiten};

} // namespace

// Every value, NULL apart from "", the 30,000-character memo, CR LF, the key gap and the stored order.
TEST(JetReader, ReadsTheQuestionTablesExactly) {
    WORTAVA_REQUIRE_SHARED();
    const jet::JetReader reader(mdbFixture(QStringLiteral("made/db1.mdb")));
    for (const auto table : kTables) {
        SCOPED_TRACE(store::tableName(table).toStdString());
        QStringList expected = jettest::expectedDump(store::tableName(table));
        expected.removeFirst();
        EXPECT_EQ(readerDump(reader, table), expected);
    }
}

// The library cuts memos at its bind size and turns characters beyond the BMP into '?'.
TEST(JetReader, KeepsLongMemosAndCharactersBeyondTheBmp) {
    WORTAVA_REQUIRE_SHARED();
    const jet::JetReader reader(mdbFixture(QStringLiteral("made/edge.mdb")));
    QStringList names;
    const auto rows = reader.readTable(QStringLiteral("kanten"), &names);
    ASSERT_EQ(names, (QStringList{"ID", "Text", "Memo", "Datum", "JaNein", "Zahl"}));
    ASSERT_EQ(rows.size(), 4u);
    auto text = [&](std::size_t row, int column) {
        return QString::fromStdString(rows[row][column].value_or("\\N"));
    };

    EXPECT_EQ(text(0, 1), QStringLiteral("Emoji \U0001F600 und \u1E9E"));
    EXPECT_EQ(text(1, 2), QString(9000, QChar(0xDC)));   // 18,000 bytes
    EXPECT_EQ(text(2, 2), QString(120000, QChar(0xE4))); // 240,000 bytes
    EXPECT_EQ(text(0, 3), QStringLiteral("2024-02-29 13:45:00"));
    EXPECT_EQ(text(1, 3), QStringLiteral("1899-12-30"));
    EXPECT_EQ(text(2, 3), QStringLiteral("1850-06-01 12:00:00"));
    EXPECT_EQ(text(0, 4), QStringLiteral("-1"));
    EXPECT_EQ(text(3, 4), QStringLiteral("0"));
    EXPECT_EQ(text(1, 5), QStringLiteral("-0.1"));
    EXPECT_EQ(text(2, 5), QStringLiteral("1e+300"));
    for (int column = 1; column <= 3; ++column)
        EXPECT_FALSE(rows[3][column].has_value()) << "column " << column;
}

// No fixture has a single-precision column: edge.mdb's double column "Zahl" is turned into one, in
// the table definition (type and length) and in the first three rows.
TEST(JetReader, WritesSingleValuesInTheirShortestForm) {
    WORTAVA_REQUIRE_SHARED();
    QByteArray bytes = testsupport::readFile(mdbFixture(QStringLiteral("made/edge.mdb")));
    constexpr int kColumnEntry = 0x180c8; // type at +0, length at +23 (two bytes)
    ASSERT_EQ(bytes[kColumnEntry], 7) << "the fixture changed: no double column at the known place";
    ASSERT_EQ(bytes[kColumnEntry + 23], 8);
    bytes[kColumnEntry] = 6;
    bytes[kColumnEntry + 23] = 4;
    struct Row {
        int at; // the row's "Zahl" field on its data page
        double was;
        float now;
        const char* text;
    };
    const Row rows[] = {
        {0x1bfc1, 1.5, 1.0f / 3.0f, "0.33333334"},
        {0x1bf8e, -0.1, 0.1f, "0.1"},
        {0x1bf5c, 1e300, std::numeric_limits<float>::max(), "3.4028235e+38"},
    };
    for (const Row& row : rows) {
        double was = 0;
        std::memcpy(&was, bytes.constData() + row.at, sizeof was);
        ASSERT_EQ(was, row.was) << "the fixture changed at " << row.at;
        std::memcpy(bytes.data() + row.at, &row.now, sizeof row.now);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("single.mdb"));
    testsupport::writeFile(path, bytes);
    const jet::JetReader reader(path);
    const auto read = reader.readTable(QStringLiteral("kanten"));
    ASSERT_EQ(read.size(), 4u);
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(read[i][5], std::string(rows[i].text)) << "row " << i;
}

// Copies of db1.mdb with names changed in place (Jet 4 keeps them in UTF-16).
class JetReaderNames : public ::testing::Test {
protected:
    QString patched(const QString& from, const QString& to) {
        const QByteArray original = testsupport::readFile(mdbFixture(QStringLiteral("made/db1.mdb")));
        const QByteArray bytes = jettest::replaceName(original, from, to);
        EXPECT_NE(bytes, original) << "the name " << from.toStdString() << " is not in the file";
        const QString path = dir_.filePath(QStringLiteral("%1.mdb").arg(++count_));
        testsupport::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(JetReaderNames, MatchesTablesAndColumnsWithoutRegardToCase) {
    WORTAVA_REQUIRE_SHARED();
    QString path = patched(QStringLiteral("grammatik"), QStringLiteral("GRAMMATIK"));
    {
        const jet::JetReader reader(path);
        EXPECT_EQ(reader.layout(store::QuestionTable::Grammatik).sourceName, QStringLiteral("GRAMMATIK"));
    }
    testsupport::writeFile(path, jettest::replaceName(testsupport::readFile(path), QStringLiteral("Bild"),
                                                      QStringLiteral("bILD")));
    testsupport::writeFile(path, jettest::replaceName(testsupport::readFile(path),
                                                      QStringLiteral("falsche Antwort"),
                                                      QStringLiteral("Falsche ANTWORT")));
    const jet::JetReader reader(path);
    for (const auto table : kTables) {
        QStringList expected = jettest::expectedDump(store::tableName(table));
        expected.removeFirst();
        EXPECT_EQ(readerDump(reader, table), expected) << store::tableName(table).toStdString();
    }
}

TEST_F(JetReaderNames, RefusesAFileWithoutATableOrColumn) {
    WORTAVA_REQUIRE_SHARED();
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"zeiten", "zeitex", "fehlt die Tabelle „zeiten“"},
        {"richtige Antwort", "richtige Antworx", "„richtige Antwort“"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const jet::JetReader reader(patched(QString::fromUtf8(c.from), QString::fromUtf8(c.to)));
        try {
            for (const auto table : kTables)
                reader.layout(table);
            ADD_FAILURE() << "no error";
        } catch (const jet::ReadError& e) {
            EXPECT_EQ(e.failure(), jet::ReadFailure::MissingContent);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// Only the signature check runs in-process; the library itself never sees these.
TEST(JetReader, RefusesFilesThatAreNoAccessFilesBeforeOpeningThem) {
    WORTAVA_REQUIRE_SHARED();
    struct Case {
        const char* file;
        jet::ReadFailure failure;
    };
    const Case cases[] = {{"bad/empty.mdb", jet::ReadFailure::NotAccess},
                          {"bad/text.mdb", jet::ReadFailure::NotAccess},
                          {"bad/badsig.mdb", jet::ReadFailure::NotAccess},
                          {"bad/badver.mdb", jet::ReadFailure::Damaged},
                          {"bad/trunc-100B.mdb", jet::ReadFailure::Damaged},
                          {"bad/trunc-1page.mdb", jet::ReadFailure::Damaged},
                          {"bad/does-not-exist.mdb", jet::ReadFailure::CannotOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const jet::JetReader reader(mdbFixture(QString::fromUtf8(c.file)));
            ADD_FAILURE() << "opened";
        } catch (const jet::ReadError& e) {
            EXPECT_EQ(e.failure(), c.failure);
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

// Text of both generations: Jet 3 through its code page, Jet 4 as compressed Unicode.
TEST(JetReader, DecodesTextOfBothGenerations) {
    WORTAVA_REQUIRE_SHARED();
    {
        const jet::JetReader reader(mdbFixture(QStringLiteral("real/testUnicodeCompV2003.mdb")));
        const auto rows = reader.readTable(QStringLiteral("table")); // found without regard to case
        ASSERT_GE(rows.size(), 7u);
        const char* expected[] = {"only ascii chars",
                                  "ääkkösiä",
                                  "Мир",
                                  "ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα",
                                  "漢字仮名交じり文",
                                  "3L9\x1D"
                                  "52\x02_AB(¥\x05!!V",
                                  "ümlaut"};
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(rows[i][0], std::to_string(i + 1));
            EXPECT_EQ(rows[i][1], std::string(expected[i]));
        }
    }
    const jet::JetReader reader(mdbFixture(QStringLiteral("real/testV1997.mdb")));
    QStringList names;
    const auto rows = reader.readTable(QStringLiteral("Table1"), &names);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(names.size(), 9);
    std::vector<std::string> second;
    for (const auto& v : rows[1])
        second.push_back(v.value_or("\\N"));
    EXPECT_EQ(second, (std::vector<std::string>{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                                                "1974-09-21", "3.5", "-1"}));
}
