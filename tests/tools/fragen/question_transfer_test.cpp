// SPDX-License-Identifier: EUPL-1.2
#include "Csv.h"
#include "QuestionTransfer.h"
#include "testsupport.h"
#include "tools_support.h"

#include "store/StoreError.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace wortava;
using namespace wortava::fragen;
using store::QuestionTable;

namespace {

QString text(const csv::Field& f) {
    return QString::fromUtf8(f.bytes);
}

Row makeRow(std::optional<QString> a, std::optional<QString> b, std::optional<QString> c,
            std::optional<QString> d = {}, std::optional<QString> e = {}) {
    Row r;
    r.values = {std::move(a), std::move(b), std::move(c), std::move(d), std::move(e)};
    return r;
}

// Rows that test the quoting and the code page: umlauts, ß, separators, quotes, blanks and tabs at
// the ends, NULL next to the empty text. (Line breaks are refused on import, see below.)
QList<Row> trickyRows() {
    return {
        makeRow(QStringLiteral("Wie heißt das Tier?"), QStringLiteral("Schmeterling"),
                QStringLiteral("Schmetterling"), QStringLiteral("1"), QStringLiteral("schmetterling")),
        makeRow(QStringLiteral("Ärger; Öl; Übel"), QStringLiteral("\"falsch\""),
                QStringLiteral("\tmit Tabulator\t"), QString(), std::nullopt),
        makeRow(QStringLiteral(" vorn und hinten "), QStringLiteral("a \"b\" c"), QStringLiteral("€ – „“ …"),
                std::nullopt, QStringLiteral("bild")),
        makeRow(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
        makeRow(QStringLiteral("=SUMME(A1)"), QStringLiteral("-1"), QStringLiteral("\"\""),
                QStringLiteral("3"), QStringLiteral("x;y")),
    };
}

class QuestionDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(QStringLiteral("db1.mdb"));
        toolstest::makeQuestionDb(
            path, QuestionTable::Zeiten,
            {{QStringLiteral("Er geht"), QStringLiteral("ging"), QStringLiteral("gehte"), {}, {}},
             {QStringLiteral("Sie läuft"), QStringLiteral("lief"), QStringLiteral("laufte"), {}, {}}});
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST(Csv, ParsesQuotedFieldsAndEveryLineEnd) {
    const csv::Parsed p = csv::parse("a;\"b;c\";\"d\"\"e\"\r\n\"f\r\ng\";;\nh;\"\";i\rj\n");
    ASSERT_FALSE(p.error);
    ASSERT_EQ(p.records.size(), 4);
    ASSERT_EQ(p.records[0].fields.size(), 3);
    EXPECT_EQ(text(p.records[0].fields[1]), QStringLiteral("b;c"));
    EXPECT_EQ(text(p.records[0].fields[2]), QStringLiteral("d\"e"));
    EXPECT_EQ(text(p.records[1].fields[0]), QStringLiteral("f\r\ng"));
    EXPECT_EQ(p.records[1].line, 2);
    ASSERT_EQ(p.records[1].fields.size(), 3); // a trailing separator opens one more empty field
    EXPECT_FALSE(p.records[1].fields[2].quoted);
    EXPECT_EQ(p.records[2].line, 4);
    EXPECT_TRUE(p.records[2].fields[1].quoted);
    EXPECT_TRUE(p.records[2].fields[1].bytes.isEmpty());
    EXPECT_EQ(p.records[3].line, 5);
    EXPECT_EQ(text(p.records[3].fields[0]), QStringLiteral("j"));
}

TEST(Csv, BadQuotingIsAnErrorWithItsLine) {
    const QList<std::tuple<QByteArray, int, const char*>> cases = {
        {"a;b\n\"c;d\nnoch\n", 2, "nicht geschlossen"},
        {"a;b\n\"c\"x;d\n", 2, "weiterer Text"},
        {"a;b\nc;5\" Diskette\n", 2, "mitten in einem Feld"},
        {"a;b\n\"c\nd\";\"e\"f\n", 3, "weiterer Text"},
    };
    for (const auto& [bytes, line, reason] : cases) {
        SCOPED_TRACE(bytes.constData());
        const csv::Parsed p = csv::parse(bytes);
        ASSERT_TRUE(p.error);
        EXPECT_EQ(p.error->line, line);
        EXPECT_TRUE(p.error->reason.contains(QString::fromUtf8(reason))) << p.error->reason.toStdString();
    }
}

TEST(QuestionCsv, RoundTripKeepsEveryTextInBothEncodings) {
    for (Encoding enc : {Encoding::Utf8, Encoding::Windows1252}) {
        SCOPED_TRACE(enc == Encoding::Utf8 ? "utf-8" : "windows-1252");
        Problem problem;
        const std::optional<QByteArray> bytes = encodeCsv(trickyRows(), enc, &problem);
        ASSERT_TRUE(bytes) << problem.reason.toStdString();
        EXPECT_TRUE(bytes->startsWith(enc == Encoding::Utf8
                                          ? QByteArray("\xEF\xBB\xBF"
                                                       "Frage;falsche Antwort;richtige Antwort;")
                                          : QByteArray("Frage;falsche Antwort;richtige Antwort;")));
        // ß and Ä are single bytes in the old code page.
        EXPECT_EQ(bytes->contains("hei\xDF"
                                  "t"),
                  enc == Encoding::Windows1252);
        EXPECT_EQ(bytes->contains("\xC3\x84rger"), enc == Encoding::Utf8);
        QStringList warnings;
        const std::optional<QList<Row>> back = decodeCsv(*bytes, enc, &problem, &warnings);
        ASSERT_TRUE(back) << problem.line << ": " << problem.reason.toStdString();
        EXPECT_EQ(*back, trickyRows());
        EXPECT_TRUE(warnings.isEmpty());
    }
}

TEST(QuestionCsv, ExportRefusesWhatWindows1252CannotHold) {
    Problem problem;
    const QList<Row> rows = {
        makeRow(QStringLiteral("Pfeil → rechts"), QStringLiteral("a"), QStringLiteral("b"))};
    EXPECT_FALSE(encodeCsv(rows, Encoding::Windows1252, &problem));
    EXPECT_TRUE(problem.reason.contains(QStringLiteral("Pfeil → rechts")));
    EXPECT_TRUE(encodeCsv(rows, Encoding::Utf8, &problem));
}

TEST(QuestionCsv, ColumnsInAnyOrderAndOptionalOnesMissing) {
    Problem problem;
    int skipped = 0;
    // Blank lines are skipped; a line of bare separators is a row of NULLs like any other.
    const auto rows =
        decodeCsv("richtige Antwort;Frage;falsche Antwort\r\nging;Er geht;gehte\r\n\r\n;;\r\n\r\n",
                  Encoding::Utf8, &problem, nullptr, &skipped);
    ASSERT_TRUE(rows) << problem.reason.toStdString();
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ((*rows)[0],
              makeRow(QStringLiteral("Er geht"), QStringLiteral("gehte"), QStringLiteral("ging")));
    EXPECT_EQ((*rows)[1], makeRow(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(skipped, 2);
}

// A field's own fault also names its column in the file. A question or answer over two lines would
// split its line in the results files, so a line break in any field is refused as well.
TEST(QuestionCsv, BadFilesFailWithLineColumnAndReason) {
    const QByteArray head = "Frage;falsche Antwort;richtige Antwort;Schwierigkeitsgrad;Bild\r\n";
    const QByteArray good = "a;b;c;1;x\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        Encoding enc;
        int line;
        const char* reason;
        int column = 0;
    };
    const QList<Case> cases = {
        {"too few fields", head + good + "a;b;c\r\n", Encoding::Utf8, 3, "3 Felder statt 5"},
        {"too many fields", head + good + good + "a;b;c;d;e;f\r\n", Encoding::Utf8, 4, "6 Felder statt 5"},
        {"invalid UTF-8",
         head + good +
             "M\xFC"
             "ll;b;c;1;x\r\n",
         Encoding::Utf8, 3, "kein gültiges UTF-8", 1},
        {"overlong UTF-8", head + "a;\xC0\xAF;c;1;x\r\n", Encoding::Utf8, 2, "kein gültiges UTF-8", 2},
        {"undefined 1252 byte", head + good + "a;b\x81;c;1;x\r\n", Encoding::Windows1252, 3, "0x81", 2},
        {"NUL byte", head + "a;b" + QByteArray(1, '\0') + "c;c;1;x\r\n", Encoding::Utf8, 2, "Nullzeichen", 2},
        {"unknown column", "Frage;falsche Antwort;richtige Antwort;ID\r\n" + good, Encoding::Utf8, 1,
         "unbekannte Spalte „ID“"},
        {"trailing empty column", "Frage;falsche Antwort;richtige Antwort;\r\n", Encoding::Utf8, 1,
         "unbekannte Spalte „“"},
        {"column twice", "Frage;Frage;falsche Antwort;richtige Antwort\r\n", Encoding::Utf8, 1, "zweimal"},
        {"required column missing", "Frage;falsche Antwort\r\n", Encoding::Utf8, 1,
         "„richtige Antwort“ fehlt"},
        {"empty file", "", Encoding::Utf8, 1, "leer"},
        {"unclosed quote at the end", head + good + "\"a;b;c;1;x\r\n", Encoding::Utf8, 3,
         "nicht geschlossen"},
        {"BOM read as 1252", "\xEF\xBB\xBF" + head + good, Encoding::Windows1252, 1, "UTF-8"},
        // Line breaks: the line is where the field begins.
        {"LF in the question", head + "\"Zwei\nZeilen\";b;c;1;x\r\n", Encoding::Utf8, 2,
         "„Frage“ enthält einen Zeilenumbruch", 1},
        {"CR LF in an answer after a good line", head + good + "a;b;\"c\r\nd\";1;x\r\n", Encoding::Utf8, 3,
         "„richtige Antwort“ enthält einen Zeilenumbruch", 3},
        {"a lone CR at the end of the last field", head + good + good + "a;b;c;1;\"x\r\"", Encoding::Utf8, 4,
         "„Bild“ enthält einen Zeilenumbruch", 5},
        {"columns in another order", "Bild;Frage;falsche Antwort;richtige Antwort\r\nx;a;\"\nb\";c\r\n",
         Encoding::Utf8, 2, "„falsche Antwort“ enthält einen Zeilenumbruch", 3},
        {"line break in Windows-1252", head + "a;b;c;\"1\n2\";x\r\n", Encoding::Windows1252, 2,
         "„Schwierigkeitsgrad“ enthält einen Zeilenumbruch", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problem problem;
        EXPECT_FALSE(decodeCsv(c.bytes, c.enc, &problem));
        EXPECT_EQ(problem.line, c.line);
        EXPECT_EQ(problem.column, c.column);
        EXPECT_TRUE(problem.reason.contains(QString::fromUtf8(c.reason))) << problem.reason.toStdString();
    }
}

// Texts with a line break already in the database are still exported, quoted, so they come back to
// the teacher to mend; importing that file names where they are.
TEST(QuestionCsv, ExportKeepsLineBreaksThatTheImportRefuses) {
    const QList<Row> rows = {
        makeRow(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")),
        makeRow(QStringLiteral("Zwei"), QStringLiteral("b"), QStringLiteral("Zeilen\r\nc"))};
    EXPECT_FALSE(hasLineBreak(rows[0]));
    EXPECT_TRUE(hasLineBreak(rows[1]));
    Problem problem;
    const std::optional<QByteArray> exported = encodeCsv(rows, Encoding::Utf8, &problem);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(exported->endsWith("Zwei;b;\"Zeilen\r\nc\";;\r\n"));
    EXPECT_FALSE(decodeCsv(*exported, Encoding::Utf8, &problem));
    EXPECT_EQ(problem.line, 3);
    EXPECT_EQ(problem.column, 3);
}

TEST(QuestionCsv, Utf8ReadAsWindows1252IsRefusedUnlessMeant) {
    const QByteArray bytes = "Frage;falsche Antwort;richtige Antwort\r\nDas ist;ein;M\xC3\xA4"
                             "dchen\r\n";
    Problem problem;
    QStringList warnings;
    EXPECT_FALSE(decodeCsv(bytes, Encoding::Windows1252, &problem, &warnings));
    EXPECT_EQ(problem.line, 2);
    EXPECT_TRUE(problem.reason.contains(QStringLiteral("„Mädchen“ würde als „MÃ¤dchen“")))
        << problem.reason.toStdString();
    EXPECT_TRUE(problem.reason.contains(QStringLiteral("--wirklich-windows-1252")));
    const auto rows = decodeCsv(bytes, Encoding::Windows1252, &problem, &warnings, nullptr, true);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0).values[2], QStringLiteral("MÃ¤dchen"));
    EXPECT_EQ(warnings.size(), 1);
    // Pure ASCII, and real Windows-1252 umlauts, are what the option is for: no refusal, no hint.
    for (const QByteArray& plain : {QByteArray("Frage;falsche Antwort;richtige Antwort\r\na;b;c\r\n"),
                                    QByteArray("Frage;falsche Antwort;richtige Antwort\r\na;b;M\xE4"
                                               "dchen\r\n")}) {
        warnings.clear();
        EXPECT_TRUE(decodeCsv(plain, Encoding::Windows1252, &problem, &warnings));
        EXPECT_TRUE(warnings.isEmpty());
    }
}

TEST_F(QuestionDb, ToolRefusesUtf8AsWindows1252AndStoresNothing) {
    const QString csvPath = QDir(dir.path()).filePath(QStringLiteral("utf8.csv"));
    testsupport::writeFile(csvPath, "Frage;falsche Antwort;richtige Antwort\r\nDas ist;ein;M\xC3\xA4"
                                    "dchen\r\n");
    const auto run = [&](QStringList extra) {
        QProcess p;
        p.start(QDir(QStringLiteral(WORTAVA_BIN_DIR)).filePath(QStringLiteral("wortava-fragen")),
                QStringList{QStringLiteral("--db"), path} + extra);
        // A guard against a hang, not a measurement.
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const QByteArray before = testsupport::readFile(path);
    const QStringList import = {QStringLiteral("--encoding"), QStringLiteral("windows-1252"),
                                QStringLiteral("import"), QStringLiteral("zeiten"), csvPath};
    const auto [code, err] = run(import);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Ohne --encoding importieren"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Es wurde nichts geändert."))) << err.toStdString();
    EXPECT_EQ(testsupport::readFile(path), before);
    // The option alone, or with UTF-8, is a wrong call.
    EXPECT_EQ(run({QStringLiteral("--wirklich-windows-1252"), QStringLiteral("import"),
                   QStringLiteral("zeiten"), csvPath})
                  .first,
              2);
    EXPECT_EQ(run(QStringList{QStringLiteral("--wirklich-windows-1252")} + import).first, 0);
    EXPECT_EQ(readRows(path, QuestionTable::Zeiten).size(), 3);
    EXPECT_EQ(readRows(path, QuestionTable::Zeiten).last().values[2], QStringLiteral("MÃ¤dchen"));
}

TEST_F(QuestionDb, ExportThenImportIntoAnEmptyTableGivesTheSameRows) {
    writeRows(path, QuestionTable::Grammatik, trickyRows(), true);
    for (Encoding enc : {Encoding::Utf8, Encoding::Windows1252}) {
        Problem problem;
        const auto bytes = encodeCsv(readRows(path, QuestionTable::Grammatik), enc, &problem);
        ASSERT_TRUE(bytes);
        const auto rows = decodeCsv(*bytes, enc, &problem);
        ASSERT_TRUE(rows);
        const QString other =
            QDir(dir.path()).filePath(enc == Encoding::Utf8 ? "leer-utf8.mdb" : "leer-1252.mdb");
        toolstest::makeQuestionDb(other);
        writeRows(other, QuestionTable::Grammatik, *rows, false);
        EXPECT_EQ(readRows(other, QuestionTable::Grammatik), trickyRows());
    }
}

TEST_F(QuestionDb, AppendOrReplace) {
    const QList<Row> two = readRows(path, QuestionTable::Zeiten);
    ASSERT_EQ(two.size(), 2);
    const Row extra =
        makeRow(QStringLiteral("Wir singen"), QStringLiteral("singten"), QStringLiteral("sangen"));
    writeRows(path, QuestionTable::Zeiten, {extra}, false);
    EXPECT_EQ(readRows(path, QuestionTable::Zeiten), (QList<Row>{two[0], two[1], extra}));
    writeRows(path, QuestionTable::Zeiten, {extra}, true);
    EXPECT_EQ(readRows(path, QuestionTable::Zeiten), QList<Row>{extra});
    EXPECT_TRUE(readRows(path, QuestionTable::Grammatik).isEmpty());
}

// The same question for a teacher: the difficulty does not count, NULL and "" are one, and no text runs
// into the next column.
TEST(QuestionCsv, SameQuestionComparesWhatATeacherSees) {
    const Row base = makeRow(QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("d"),
                             QStringLiteral("1"), std::nullopt);
    const struct {
        Row other;
        bool same;
    } cases[] = {
        {makeRow(QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("3"),
                 QString()),
         true},
        {makeRow(QStringLiteral("a"), QStringLiteral("bc"), QStringLiteral("d")), false},
        {makeRow(QStringLiteral("ab"), QStringLiteral("d"), QStringLiteral("c")), false},
        {makeRow(QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("d"), {}, QStringLiteral("bild")),
         false},
        {makeRow(QStringLiteral("Ab"), QStringLiteral("c"), QStringLiteral("d")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other.values[0].value_or(QString()).toStdString());
        EXPECT_EQ(sameQuestion(base, c.other), c.same);
    }
}

TEST_F(QuestionDb, AFailedWriteChangesNothing) {
    // The database refuses the third row; the replace and the first two rows must be undone.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER nein BEFORE INSERT ON zeiten WHEN NEW.\"Frage\" = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'nein'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const QByteArray before = testsupport::readFile(path);
    const QList<Row> rows = {makeRow(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")),
                             makeRow(QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")),
                             makeRow(QStringLiteral("boom"), QStringLiteral("e"), QStringLiteral("f"))};
    for (bool replace : {false, true}) {
        EXPECT_THROW(writeRows(path, QuestionTable::Zeiten, rows, replace), store::StoreError);
        EXPECT_EQ(readRows(path, QuestionTable::Zeiten).size(), 2);
        EXPECT_EQ(testsupport::readFile(path), before);
    }
}

TEST_F(QuestionDb, MissingDatabaseIsNeverCreated) {
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("fehlt.mdb"));
    EXPECT_THROW(writeRows(missing, QuestionTable::Zeiten, {}, false), store::StoreError);
    EXPECT_THROW(readRows(missing, QuestionTable::Zeiten), store::StoreError);
    EXPECT_FALSE(QFile::exists(missing));
}
