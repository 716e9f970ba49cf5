// SPDX-License-Identifier: EUPL-1.2
// The tools as a teacher runs them: exit codes, messages, files written and left alone.
#include "QuestionTransfer.h"
#include "store/Backups.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wortava;
using store::QuestionTable;

namespace {

using toolstest::Outcome;
using toolstest::run;
using toolstest::tool;

} // namespace

TEST(AuswertungTool, MissingFolderOrBadArgumentsFail) {
    QTemporaryDir cwd;
    Outcome r = run(tool("wortava-auswertung"), {QStringLiteral("gibt-es-nicht")}, cwd.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nicht gefunden"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(cwd.path()).filePath(QStringLiteral("klasse.csv"))));

    r = run(tool("wortava-auswertung"), {QStringLiteral("--out")}, cwd.path());
    EXPECT_EQ(r.exitCode, 2);
    r = run(tool("wortava-auswertung"), {QStringLiteral("a"), QStringLiteral("b")}, cwd.path());
    EXPECT_EQ(r.exitCode, 2);
    r = run(tool("wortava-auswertung"), {cwd.path(), QStringLiteral("--db"), QStringLiteral("fehlt.mdb")},
            cwd.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(QDir(cwd.path()).filePath(QStringLiteral("fehlt.mdb"))));
}

TEST(AuswertungTool, ReadsTheFolderBesideTheProgramAndReportsDamagedLines) {
    // A program folder of its own: the tool copied next to an "auswertung" folder.
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("prog/auswertung")) && root.mkpath(QStringLiteral("cwd")));
    const QString program = root.filePath(QStringLiteral("prog/wortava-auswertung"));
    ASSERT_TRUE(QFile::copy(tool("wortava-auswertung"), program));
    const QString results = toolstest::playRound(
        root.filePath(QStringLiteral("prog")), QStringLiteral("Gast"), QuestionTable::Grammatik, true,
        {{QStringLiteral("Q"), QStringLiteral("R"), QStringLiteral("R")},
         {QStringLiteral("Q2"), QStringLiteral("R2"), QStringLiteral("F2")}});
    {
        QFile f(results);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\r\nkaputt\r\n");
    }
    const QByteArray before = testsupport::readFile(results);

    const Outcome r = run(program, {QStringLiteral("--out"), QStringLiteral("neu/unter")},
                          root.filePath(QStringLiteral("cwd")));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Gast_Grammatik.txt:6: übersprungen"))) << r.err.toStdString();
    EXPECT_TRUE(
        r.out.startsWith(QStringLiteral("1 Ergebnisdatei, 2 Antworten gelesen (1 Zeile übersprungen); ")))
        << r.out.toStdString();
    const QString out = root.filePath(QStringLiteral("cwd/neu/unter"));
    const QString klasse =
        QString::fromUtf8(testsupport::readFile(QDir(out).filePath(QStringLiteral("klasse.csv"))));
    EXPECT_TRUE(klasse.contains(QStringLiteral("\"Gast\";Grammatik;1;2;1;1;50,0;50,0;")));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("fragen.csv"))));
    // The report itself lists the skipped line.
    const QString report =
        QString::fromUtf8(testsupport::readFile(QDir(out).filePath(QStringLiteral("bericht.html"))));
    EXPECT_TRUE(report.contains(QStringLiteral("1 Ergebnisdatei ·")));
    EXPECT_TRUE(
        report.contains(QStringLiteral("1 Zeile konnte nicht gelesen werden und fehlt in den Zahlen:")));
    EXPECT_TRUE(report.contains(QStringLiteral("<li>Gast_Grammatik.txt, Zeile 6: "))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("Ausgabe des Programms")));
    EXPECT_EQ(testsupport::readFile(results), before);
}

TEST(AuswertungTool, ShowsProgressOnlyForManyFiles) {
    QTemporaryDir dir;
    const auto lines = [&](int files) {
        for (int i = 0; i < files; ++i)
            testsupport::writeFile(
                QDir(dir.path())
                    .filePath(QStringLiteral("P%1_zeitformen.txt").arg(i, 3, 10, QLatin1Char('0'))),
                "");
        return run(tool("wortava-auswertung"), {dir.path(), QStringLiteral("--out"), dir.path()}, dir.path())
            .err;
    };
    EXPECT_FALSE(lines(20).contains(QStringLiteral("Dateien gelesen")));
    const QString many = lines(120);
    EXPECT_TRUE(many.contains(QStringLiteral("50 von 120 Dateien gelesen"))) << many.toStdString();
    EXPECT_TRUE(many.contains(QStringLiteral("120 von 120 Dateien gelesen")));
}

class FragenTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = path("db1.mdb");
        toolstest::makeQuestionDb(
            db, QuestionTable::Rechtschreibung,
            {{QStringLiteral("Wie heißt das Tier?"), QStringLiteral("Schmeterling"),
              QStringLiteral("Schmetterling"), QStringLiteral("leicht"), QStringLiteral("tier")},
             {QStringLiteral("Größe; „Maß“"), QStringLiteral("Grösse"), QStringLiteral("Größe"), {}, {}}});
    }
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromUtf8(name)); }
    Outcome fragen(const QStringList& args) const { return run(tool("wortava-fragen"), args, dir.path()); }

    QTemporaryDir dir;
    QString db;
};

TEST_F(FragenTool, RoundTripThroughTheOldCodePage) {
    Outcome r =
        fragen({QStringLiteral("--encoding"), QStringLiteral("windows-1252"), QStringLiteral("export"),
                QStringLiteral("rechtschreibung"), QStringLiteral("alt.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(testsupport::readFile(path("alt.csv"))
                    .contains("Gr\xF6\xDF"
                              "e"));

    const QString other = path("leer.mdb");
    toolstest::makeQuestionDb(other);
    r = fragen({QStringLiteral("import"), QStringLiteral("rechtschreibung"), QStringLiteral("alt.csv"),
                QStringLiteral("--db"), other, QStringLiteral("--encoding"), QStringLiteral("cp1252")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fragen::readRows(other, QuestionTable::Rechtschreibung),
              fragen::readRows(db, QuestionTable::Rechtschreibung));

    // The default is UTF-8 with a byte-order mark, read back the same.
    r = fragen({QStringLiteral("export"), QStringLiteral("rechtschreibung"), QStringLiteral("neu.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(testsupport::readFile(path("neu.csv")).startsWith("\xEF\xBB\xBF"));
    r = fragen({QStringLiteral("--db"), other, QStringLiteral("import"), QStringLiteral("rechtschreibung"),
                QStringLiteral("neu.csv"), QStringLiteral("--replace")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fragen::readRows(other, QuestionTable::Rechtschreibung),
              fragen::readRows(db, QuestionTable::Rechtschreibung));
}

// Without a database the teacher learns where it was looked for and how to name another.
TEST_F(FragenTool, AMissingDatabaseSaysWhereItLookedAndHowToNameOne) {
    const QString empty = path("leer");
    ASSERT_TRUE(QDir().mkpath(empty));
    for (const QString& named : {QStringLiteral("db1.mdb"), QStringLiteral("fehlt/anders.mdb")}) {
        SCOPED_TRACE(named.toStdString());
        const Outcome r = run(tool("wortava-fragen"),
                              {QStringLiteral("--db"), named, QStringLiteral("export"),
                               QStringLiteral("grammatik"), QStringLiteral("aus.csv")},
                              empty);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("nicht gefunden"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("„%1“").arg(QDir(empty).filePath(named))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("--db /var/lib/wortava/db1.mdb"))) << r.err.toStdString();
    }
}

TEST_F(FragenTool, ABadLineChangesNothing) {
    testsupport::writeFile(path("fehler.csv"), "Frage;falsche Antwort;richtige Antwort\r\n"
                                               "a;b;c\r\n"
                                               "d;e\r\n");
    const QByteArray before = testsupport::readFile(db);
    for (const QStringList& extra : {QStringList(), QStringList{QStringLiteral("--replace")}}) {
        const Outcome r = fragen(QStringList{QStringLiteral("import"), QStringLiteral("rechtschreibung"),
                                             QStringLiteral("fehler.csv")} +
                                 extra);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("fehler.csv, Zeile 3: 2 Felder statt 3")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("nichts geändert")));
        EXPECT_EQ(testsupport::readFile(db), before);
    }
}

TEST_F(FragenTool, ALineBreakInAFieldChangesNothing) {
    testsupport::writeFile(path("umbruch.csv"), "Frage;falsche Antwort;richtige Antwort\r\n"
                                                "a;b;c\r\n"
                                                "d;\"e\r\nf\";g\r\n");
    const QByteArray before = testsupport::readFile(db);
    const Outcome r =
        fragen({QStringLiteral("import"), QStringLiteral("rechtschreibung"), QStringLiteral("umbruch.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("umbruch.csv, Zeile 3, Spalte 2: „falsche Antwort“ enthält einen Zeilenumbruch")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Es wurde nichts geändert."))) << r.err.toStdString();
    EXPECT_EQ(testsupport::readFile(db), before);

    // Such a text already in the database is exported, with a hint that the import will refuse it.
    toolstest::makeQuestionDb(
        path("alt.mdb"), QuestionTable::Zeiten,
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}, {}},
         {QStringLiteral("zwei\nZeilen"), QStringLiteral("b"), QStringLiteral("c"), {}, {}}});
    const Outcome exported = fragen({QStringLiteral("--db"), path("alt.mdb"), QStringLiteral("export"),
                                     QStringLiteral("zeiten"), QStringLiteral("alt.csv")});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains(QStringLiteral("1 Frage (Datensatz 2) enthält einen Zeilenumbruch")))
        << exported.err.toStdString();
}

// "1 Frage", never "1 Fragen"; the same for the skipped lines.
TEST_F(FragenTool, CountsInTheSingularAndThePlural) {
    struct Case {
        QByteArray csv;
        const char* imported;
    };
    const Case cases[] = {
        {"a;b;c\r\n", "1 Frage in „zeiten“ angehängt."},
        {"a;b;c\r\n\r\nd;e;f\r\n", "2 Fragen in „zeiten“ angehängt, 1 leere Zeile übersprungen."},
        {"\r\n\r\n", "0 Fragen in „zeiten“ angehängt, 2 leere Zeilen übersprungen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imported);
        const QString other = path("zaehlen.mdb");
        QFile::remove(other);
        toolstest::makeQuestionDb(other);
        testsupport::writeFile(path("zaehlen.csv"), "Frage;falsche Antwort;richtige Antwort\r\n" + c.csv);
        const Outcome in = fragen({QStringLiteral("--db"), other, QStringLiteral("import"),
                                   QStringLiteral("zeiten"), QStringLiteral("zaehlen.csv")});
        EXPECT_EQ(in.exitCode, 0) << in.err.toStdString();
        EXPECT_EQ(in.out.trimmed(), QString::fromUtf8(c.imported));
        const Outcome out = fragen({QStringLiteral("--db"), other, QStringLiteral("export"),
                                    QStringLiteral("zeiten"), QStringLiteral("zurueck.csv")});
        EXPECT_TRUE(out.out.startsWith(QString::fromUtf8(c.imported).section(QLatin1Char(' '), 0, 1) +
                                       QStringLiteral(" aus „zeiten“")))
            << out.out.toStdString();
    }
}

TEST_F(FragenTool, ReplaceWithAnEmptyFileIsRefused) {
    testsupport::writeFile(path("leer.csv"), "Frage;falsche Antwort;richtige Antwort\r\n\r\n");
    const QByteArray before = testsupport::readFile(db);
    Outcome r = fragen({QStringLiteral("import"), QStringLiteral("rechtschreibung"),
                        QStringLiteral("leer.csv"), QStringLiteral("--replace")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keine Fragen"))) << r.err.toStdString();
    EXPECT_EQ(testsupport::readFile(db), before);
    // Appending nothing is harmless.
    r = fragen({QStringLiteral("import"), QStringLiteral("rechtschreibung"), QStringLiteral("leer.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fragen::readRows(db, QuestionTable::Rechtschreibung).size(), 2);
}

TEST_F(FragenTool, RefusalsLeaveNoFileBehind) {
    toolstest::makeQuestionDb(path("pfeil.mdb"), QuestionTable::Zeiten,
                              {{QStringLiteral("→"), QStringLiteral("a"), QStringLiteral("b"), {}, {}}});
    Outcome r = fragen({QStringLiteral("--db"), path("pfeil.mdb"), QStringLiteral("--encoding"),
                        QStringLiteral("windows-1252"), QStringLiteral("export"), QStringLiteral("zeiten"),
                        QStringLiteral("pfeil.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Windows-1252"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("pfeil.csv")));

    r = fragen({QStringLiteral("export"), QStringLiteral("fragen"), QStringLiteral("x.csv")});
    EXPECT_EQ(r.exitCode, 2);
    r = fragen({QStringLiteral("--db"), path("fehlt.mdb"), QStringLiteral("export"), QStringLiteral("zeiten"),
                QStringLiteral("x.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(path("fehlt.mdb")));
    EXPECT_FALSE(QFile::exists(path("x.csv")));
    r = fragen({QStringLiteral("import"), QStringLiteral("zeiten"), QStringLiteral("fehlt.csv")});
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(FragenTool, ADatabaseThatIsAFolderIsCalledAFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner.mdb")));
    const Outcome r = fragen({QStringLiteral("--db"), path("ordner.mdb"), QStringLiteral("export"),
                              QStringLiteral("zeiten"), QStringLiteral("x.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("„ordner.mdb“ ist ein Ordner"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("x.csv")));
}

// "Export, edit in a spreadsheet, import" must not double the table; what is skipped is counted.
TEST_F(FragenTool, QuestionsAlreadyThereOrRepeatedAreSkippedAndCounted) {
    ASSERT_EQ(
        fragen({QStringLiteral("export"), QStringLiteral("rechtschreibung"), QStringLiteral("alle.csv")})
            .exitCode,
        0);
    // The second stored row has no picture (NULL); a spreadsheet writes "" for it: still the same question.
    testsupport::writeFile(path("teils.csv"), "Frage;falsche Antwort;richtige Antwort;Bild\r\n"
                                              "\"Gr\xC3\xB6\xC3\x9F"
                                              "e; \xE2\x80\x9EMa\xC3\x9F\xE2\x80\x9C\";"
                                              "Gr\xC3\xB6sse;Gr\xC3\xB6\xC3\x9F"
                                              "e;\"\"\r\n"
                                              "neu;a;b;\r\n"
                                              "neu;a;b;\r\n"
                                              "neu;a;b;anders\r\n");
    struct Case {
        const char* file;
        QStringList extra;
        qsizetype rowsAfter;
        QStringList lines; // standard output, in order
    };
    const Case cases[] = {
        {"alle.csv",
         {},
         2,
         {QStringLiteral("0 Fragen in „rechtschreibung“ angehängt."),
          QStringLiteral("2 Fragen waren schon in der Tabelle und wurden übersprungen.")}},
        {"alle.csv",
         {QStringLiteral("--doppelte-erlauben")},
         4,
         {QStringLiteral("2 Fragen in „rechtschreibung“ angehängt.")}},
        {"teils.csv",
         {},
         4,
         {QStringLiteral("2 Fragen in „rechtschreibung“ angehängt."),
          QStringLiteral("1 Frage war schon in der Tabelle und wurde übersprungen."),
          QStringLiteral("1 Zeile wiederholte eine Frage der Datei und wurde übersprungen.")}},
        {"teils.csv",
         {QStringLiteral("--replace")},
         3,
         {QStringLiteral("3 Fragen in „rechtschreibung“ gespeichert (die bisherigen ersetzt)."),
          QStringLiteral("1 Zeile wiederholte eine Frage der Datei und wurde übersprungen.")}},
    };
    const QByteArray original = testsupport::readFile(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + c.extra.join(QLatin1Char(' ')).toStdString());
        testsupport::writeFile(db, original);
        const Outcome r = fragen(QStringList{QStringLiteral("import"), QStringLiteral("rechtschreibung"),
                                             QString::fromLatin1(c.file)} +
                                 c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("Sicherung angelegt")); });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(fragen::readRows(db, QuestionTable::Rechtschreibung).size(), c.rowsAfter);
    }
}

TEST_F(FragenTool, AnImportedRowWhosePictureIsMissingIsNamed) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prog/bilder")));
    testsupport::writeFile(path("prog/bilder/tier.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    testsupport::writeFile(path("bilder.csv"), "Frage;falsche Antwort;richtige Antwort;Bild\r\n"
                                               "Tier;a;b;tier\r\n"
                                               "Maus;Mauß;Maus;maus\r\n"
                                               "ohne;c;d;\r\n");
    const Outcome r = fragen({QStringLiteral("--db"), path("zeiten.mdb"), QStringLiteral("import"),
                              QStringLiteral("zeiten"), QStringLiteral("bilder.csv"),
                              QStringLiteral("--programmordner"), path("prog")});
    ASSERT_EQ(r.exitCode, 1) << "no such database";
    toolstest::makeQuestionDb(path("zeiten.mdb"));
    const Outcome in = fragen({QStringLiteral("--db"), path("zeiten.mdb"), QStringLiteral("import"),
                               QStringLiteral("zeiten"), QStringLiteral("bilder.csv"),
                               QStringLiteral("--programmordner"), path("prog")});
    ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
    EXPECT_EQ(
        in.err.trimmed(),
        QStringLiteral(
            "Hinweis: Bild fehlt: Datensatz 2 („Maus“): bilder/maus.wmf fehlt (auch .svg, .png, .jpg)"));
    EXPECT_EQ(fragen::readRows(path("zeiten.mdb"), QuestionTable::Zeiten).size(), 3) << "stored all the same";
    // Imported again, every row is skipped: none of them is this import's, nor its picture.
    const Outcome again = fragen({QStringLiteral("--db"), path("zeiten.mdb"), QStringLiteral("import"),
                                  QStringLiteral("zeiten"), QStringLiteral("bilder.csv"),
                                  QStringLiteral("--programmordner"), path("prog")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.isEmpty()) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("3 Fragen waren schon in der Tabelle")))
        << again.out.toStdString();
}

// Emptying a table: asked on a terminal, said with --ja in a script, refused without either; the day's
// backup is taken first.
TEST_F(FragenTool, LeerenEmptiesATableOnlyWhenItIsSaid) {
    const QByteArray before = testsupport::readFile(db);
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
        qsizetype rowsAfter;
    };
    const Case cases[] = {
        {{QStringLiteral("leeren"), QStringLiteral("rechtschreibung")}, 2, "braucht es --ja", 2},
        {{QStringLiteral("leeren"), QStringLiteral("rechtschreibung"), QStringLiteral("x")},
         2,
         "leeren braucht",
         2},
        {{QStringLiteral("export"), QStringLiteral("rechtschreibung"), QStringLiteral("x.csv"),
          QStringLiteral("--ja")},
         2,
         "--ja gilt nur",
         2},
        {{QStringLiteral("leeren"), QStringLiteral("rechtschreibung"), QStringLiteral("--ja")},
         0,
         "2 Fragen aus „rechtschreibung“ gelöscht; die Tabelle ist jetzt leer.",
         0},
        {{QStringLiteral("leeren"), QStringLiteral("rechtschreibung"), QStringLiteral("--ja")},
         0,
         "Die Tabelle „rechtschreibung“ ist schon leer.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = fragen(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.says))) << (r.out + r.err).toStdString();
        EXPECT_EQ(fragen::readRows(db, QuestionTable::Rechtschreibung).size(), c.rowsAfter);
        if (c.exitCode != 0) {
            EXPECT_EQ(testsupport::readFile(db), before);
        }
    }
    // The state before emptying is in the day's copy.
    QString why;
    const auto copy = store::checkedRowCounts(store::dailyBackupPath(db, QDate::currentDate()), &why);
    ASSERT_TRUE(copy) << why.toStdString();
    EXPECT_EQ((*copy)[1], 2);
}

TEST_F(FragenTool, LeerenAsksOnATerminal) {
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed";
    struct Case {
        const char* answer;
        qsizetype rowsAfter;
    };
    for (const Case& c : {Case{"nein\n", 2}, Case{"j\n", 0}}) {
        SCOPED_TRACE(c.answer);
        // script gives the tool a terminal and passes our input on to it.
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("script"),
                {QStringLiteral("-qec"),
                 QStringLiteral("'%1' leeren rechtschreibung").arg(tool("wortava-fragen")),
                 QStringLiteral("/dev/null")});
        ASSERT_TRUE(p.waitForStarted());
        p.write(c.answer);
        ASSERT_TRUE(p.waitForFinished(60000)); // a guard against a hang
        const QString shown = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(
            shown.contains(QStringLiteral("Alle 2 Fragen der Tabelle „rechtschreibung“ löschen? [j/N]")))
            << shown.toStdString();
        EXPECT_EQ(fragen::readRows(db, QuestionTable::Rechtschreibung).size(), c.rowsAfter);
    }
}

TEST_F(FragenTool, ReplaceWithOnlyAHeaderEmptiesTheTableWithJa) {
    testsupport::writeFile(path("kopf.csv"), "Frage;falsche Antwort;richtige Antwort\r\n");
    const Outcome r =
        fragen({QStringLiteral("import"), QStringLiteral("rechtschreibung"), QStringLiteral("kopf.csv"),
                QStringLiteral("--replace"), QStringLiteral("--ja")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("0 Fragen in „rechtschreibung“ gespeichert (die bisherigen ersetzt)")))
        << r.out.toStdString();
    EXPECT_TRUE(fragen::readRows(db, QuestionTable::Rechtschreibung).isEmpty());
    EXPECT_TRUE(QFile::exists(store::dailyBackupPath(db, QDate::currentDate())));
}

// Every tool parses its arguments the same way: German help and version on standard output, a wrong
// call on standard error with the help and the exit code its docs give.
TEST(ToolArguments, HelpVersionAndUnknownOption) {
    const struct {
        const char* name;
        int usageExit;
    } tools[] = {
        {"wortava-auswertung", 2}, {"wortava-fragen", 2},  {"wortava-access", 2},
        {"wortava-import-mdb", 1}, {"wortava-wmf2png", 2}, {"wortava-arbeitsblatt", 2},
    };
    QTemporaryDir cwd;
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        const QString name = QString::fromLatin1(t.name);

        Outcome r = run(tool(t.name), {QStringLiteral("--help")}, cwd.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: ") + name + QLatin1Char(' ')))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Optionen:"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Zeigt diese Hilfe."))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Usage")));
        // Standard error may carry Qt's notes about the environment, never the help.
        EXPECT_FALSE(r.err.contains(QStringLiteral("Aufruf"))) << r.err.toStdString();
        EXPECT_EQ(run(tool(t.name), {QStringLiteral("-h")}, cwd.path()).out, r.out);

        r = run(tool(t.name), {QStringLiteral("--version")}, cwd.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(name + QLatin1Char(' '))) << r.out.toStdString();
        EXPECT_TRUE(r.out.at(name.size() + 1).isDigit()) << r.out.toStdString();

        // Wherever the unknown option stands, nothing else is done.
        for (const QStringList& args :
             {QStringList{QStringLiteral("--gibt-es-nicht")},
              QStringList{QStringLiteral("a"), QStringLiteral("--gibt-es-nicht")}}) {
            r = run(tool(t.name), args, cwd.path());
            EXPECT_EQ(r.exitCode, t.usageExit);
            EXPECT_TRUE(
                r.err.contains(name + QStringLiteral(": Fehler: unbekannte Option „gibt-es-nicht“.\n")))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Aufruf: ") + name)) << r.err.toStdString();
            EXPECT_EQ(r.out, QString());
        }
        EXPECT_EQ(QDir(cwd.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}

// The program answers --help and --version on the terminal, in German, also with no display to open.
TEST(ProgramArguments, HelpAndVersionWithoutADisplay) {
    QTemporaryDir cwd;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    auto runProgram = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd.path());
        p.start(tool("wortava"), args);
        Outcome r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    };
    Outcome r = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: wortava"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Lernprogramm"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Zeigt die Version."))) << r.out.toStdString();
    r = runProgram({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("wortava "))) << r.out.toStdString();
    r = runProgram({QStringLiteral("--help"), QStringLiteral("--gibt-es-nicht")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unbekannte Option"))) << r.err.toStdString();
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}
