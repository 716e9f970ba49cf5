// SPDX-License-Identifier: EUPL-1.2
// Worksheets as a teacher prints them: read back from the PDF as text and as a rendered page.
#include "WmfWriter.h"
#include "Worksheet.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wortava;
using namespace wortava::arbeitsblatt;
using store::QuestionTable;
using toolstest::Played;

namespace {

using toolstest::Outcome;
using toolstest::run;
using toolstest::tool;

bool havePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

#define REQUIRE_POPPLER()                                                                                    \
    if (!havePoppler())                                                                                      \
    GTEST_SKIP() << "pdftotext/pdftoppm not installed (poppler-utils, scripts/install-deps --test)"

int pageCount(const QString& pdf) {
    const Outcome r = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(r.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of one page (1-based), or of all pages when page is 0; pages end in a form feed.
QString pdfText(const QString& pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")).out;
}

QImage renderPage(const QString& pdf, int page, const QString& dir) {
    const QString stem = QDir(dir).filePath(QStringLiteral("seite"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
         stem});
    return QImage(stem + QStringLiteral(".png"));
}

int pixelsNear(const QImage& image, QColor c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 20 && std::abs(p.green() - c.green()) < 20 &&
                std::abs(p.blue() - c.blue()) < 20)
                ++n;
        }
    return n;
}

// What the question pages ask to tick, "a) X   b) Y" per question in order, and the key's "n. a) X".
struct Ticks {
    QStringList first, second;
};
Ticks ticksOf(const QString& text) {
    Ticks t;
    static const QRegularExpression line(QStringLiteral("a\\) (\\S+)\\s+b\\) (\\S+)"));
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        t.first << m.captured(1);
        t.second << m.captured(2);
    }
    return t;
}
QStringList keyOf(const QString& text) {
    QStringList out;
    static const QRegularExpression line(QStringLiteral("(?m)^\\s*(\\d+)\\.\\s+([ab])\\) (\\S+)\\s*$"));
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out << m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3);
    }
    return out;
}

const QColor kPictureColour(20, 90, 230);

// A program folder: bilder/ with one metafile in a colour nothing else on a sheet has, a question
// database, auswertung/.
class Sheets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("bilder"));
        QDir(dir.path()).mkpath(QStringLiteral("auswertung"));
        WmfWriter w;
        w.placeable(0, 0, 200, 200, 96).solid(kPictureColour).rectangle(0, 0, 200, 200);
        testsupport::writeFile(path("bilder/blau.wmf"), w.finish());
        QList<toolstest::Values> spelling;
        for (int n = 1; n <= 12; ++n)
            spelling.append({QStringLiteral("Wie schreibt man Wort %1?").arg(n),
                             QStringLiteral("Falsch%1").arg(n), QStringLiteral("Richtig%1").arg(n),
                             QStringLiteral("leicht"),
                             n == 1 ? QStringLiteral("blau") : QStringLiteral("fehlt%1").arg(n)});
        toolstest::makeQuestionDb(db(), QuestionTable::Rechtschreibung, spelling);
    }
    QString path(const QString& rel) const { return QDir(dir.path()).filePath(rel); }
    QString db() const { return path(QStringLiteral("db1.mdb")); }
    QStringList base() const {
        return {QStringLiteral("--db"), db(), QStringLiteral("--programmordner"), dir.path()};
    }
    QTemporaryDir dir;
};

} // namespace

TEST(SheetTitles, PupilsNamesTakeTheGenitive) {
    EXPECT_EQ(practiceTitle(QStringLiteral("Lena")), QStringLiteral("Lenas Übungsblatt"));
    EXPECT_EQ(practiceTitle(QStringLiteral("Jonas")), QStringLiteral("Jonas’ Übungsblatt"));
    EXPECT_EQ(practiceTitle(QStringLiteral("Max")), QStringLiteral("Max’ Übungsblatt"));
    EXPECT_EQ(practiceTitle(QStringLiteral("Fritz")), QStringLiteral("Fritz’ Übungsblatt"));
}

TEST_F(Sheets, TableSheetHasItsPagesTextPictureAndKey) {
    REQUIRE_POPPLER();
    const QString pdf = path(QStringLiteral("blatt.pdf"));
    const Outcome r =
        run(tool("wortava-arbeitsblatt"),
            base() << QStringLiteral("--tabelle") << QStringLiteral("rechtschreibung")
                   << QStringLiteral("--anzahl") << QStringLiteral("8") << QStringLiteral("-o") << pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 Blatt mit 8 Fragen"))) << r.out.toStdString();
    // A missing picture is named, and the sheet is written all the same.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Frage 2: bilder/fehlt2.wmf fehlt"))) << r.err.toStdString();

    // Eight questions with pictures fill two pages at five a page; the key has a page of its own.
    ASSERT_EQ(pageCount(pdf), 3);
    const QString first = pdfText(pdf, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Arbeitsblatt Rechtschreibung")));
    EXPECT_TRUE(first.contains(QStringLiteral("Name:")));
    EXPECT_TRUE(first.contains(QStringLiteral("Datum: ") +
                               QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_TRUE(first.contains(QStringLiteral("Wie schreibt man Wort 1?")));
    const QString all = pdfText(pdf);
    EXPECT_TRUE(all.contains(QStringLiteral("Wie schreibt man Wort 8?")));
    EXPECT_FALSE(all.contains(QStringLiteral("Wort 9?")));
    EXPECT_TRUE(pdfText(pdf, 3).contains(QStringLiteral("Lösungen")));
    EXPECT_FALSE(pdfText(pdf, 2).contains(QStringLiteral("Lösungen")));

    // The key names, for each question, the place the right answer was printed at.
    const Ticks ticks = ticksOf(pdfText(pdf, 1) + pdfText(pdf, 2));
    ASSERT_EQ(ticks.first.size(), 8);
    const QStringList key = keyOf(pdfText(pdf, 3));
    ASSERT_EQ(key.size(), 8) << pdfText(pdf, 3).toStdString();
    for (int i = 0; i < 8; ++i) {
        const bool rightFirst = ticks.first[i].startsWith(QStringLiteral("Richtig"));
        EXPECT_NE(rightFirst, ticks.second[i].startsWith(QStringLiteral("Richtig")));
        EXPECT_EQ(key[i], QStringLiteral("%1 %2 Richtig%1").arg(i + 1).arg(rightFirst ? "a" : "b"));
    }

    // The metafile is drawn on the first page, and only there.
    EXPECT_GT(pixelsNear(renderPage(pdf, 1, dir.path()), kPictureColour), 400);
    EXPECT_EQ(pixelsNear(renderPage(pdf, 2, dir.path()), kPictureColour), 0);
}

TEST(SheetKey, FollowsTheDrawsAndEachTablesRule) {
    REQUIRE_POPPLER();
    QTemporaryDir dir;
    // Spelling puts the wrong answer first on a low draw, grammar and tenses the right one.
    const float draws[] = {0.1f, 0.9f, 0.1f, 0.9f};
    const QuestionTable tables[] = {QuestionTable::Rechtschreibung, QuestionTable::Rechtschreibung,
                                    QuestionTable::Grammatik, QuestionTable::Zeiten};
    Sheet sheet{QStringLiteral("Probe"), QString(), {}};
    for (int i = 0; i < 4; ++i)
        sheet.questions.append(SheetQuestion{tables[i], QStringLiteral("Frage %1").arg(i + 1),
                                             QStringLiteral("nein%1").arg(i + 1),
                                             QStringLiteral("ja%1").arg(i + 1), QString()});
    int next = 0;
    SheetOptions options{dir.path(), QDate(2026, 12, 19), [&] { return draws[next++]; }};
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("probe.pdf"));
    QString error;
    ASSERT_TRUE(writeWorksheetPdf(pdf, {sheet}, options, nullptr, &error)) << error.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Datum: 19.12.2026")));
    const Ticks ticks = ticksOf(text);
    EXPECT_EQ(ticks.first, QStringList({"nein1", "ja2", "ja3", "nein4"}));
    EXPECT_EQ(keyOf(text), QStringList({"1 b ja1", "2 a ja2", "3 a ja3", "4 b ja4"}));
}

// Lena misses Richtig3 three times and Richtig2 once; Ben misses Richtig5.
class PracticeSheets : public Sheets {
protected:
    void SetUp() override {
        Sheets::SetUp();
        const auto q = [](int n, bool right) {
            return Played{QStringLiteral("Wie schreibt man Wort %1?").arg(n),
                          QStringLiteral("Richtig%1").arg(n),
                          right ? QStringLiteral("Richtig%1").arg(n) : QStringLiteral("Falsch%1").arg(n)};
        };
        for (int round = 0; round < 3; ++round)
            toolstest::playRound(dir.path(), QStringLiteral("Lena"), QuestionTable::Rechtschreibung,
                                 round == 0, {q(1, true), q(2, round != 0), q(3, false), q(4, true)});
        toolstest::playRound(dir.path(), QStringLiteral("Ben"), QuestionTable::Rechtschreibung, true,
                             {q(5, false), q(1, true)});
    }
};

TEST_F(PracticeSheets, APupilsSheetHoldsTheMostMissedFirst) {
    REQUIRE_POPPLER();
    const QString pdf = path(QStringLiteral("lena.pdf"));
    const Outcome r =
        run(tool("wortava-arbeitsblatt"),
            base() << QStringLiteral("--schueler") << QStringLiteral("Lena") << QStringLiteral("-o") << pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(pageCount(pdf), 2);
    const QString text = pdfText(pdf, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Lenas Übungsblatt")));
    const qsizetype three = text.indexOf(QStringLiteral("Wort 3?"));
    const qsizetype two = text.indexOf(QStringLiteral("Wort 2?"));
    EXPECT_GE(three, 0);
    EXPECT_GT(two, three);
    EXPECT_FALSE(text.contains(QStringLiteral("Wort 1?")));
    EXPECT_FALSE(text.contains(QStringLiteral("Wort 5?")));

    // The class: one sheet each, each with its own key, in one file.
    const QString klasse = path(QStringLiteral("klasse.pdf"));
    ASSERT_EQ(run(tool("wortava-arbeitsblatt"),
                  base() << QStringLiteral("--klasse") << QStringLiteral("-o") << klasse)
                  .exitCode,
              0);
    ASSERT_EQ(pageCount(klasse), 4);
    EXPECT_TRUE(pdfText(klasse, 1).contains(QStringLiteral("Bens Übungsblatt")));
    EXPECT_TRUE(pdfText(klasse, 2).contains(QStringLiteral("Lösungen: Bens Übungsblatt")));
    EXPECT_TRUE(pdfText(klasse, 3).contains(QStringLiteral("Lenas Übungsblatt")));

    // A name without results writes nothing.
    const QString none = path(QStringLiteral("niemand.pdf"));
    const Outcome missing =
        run(tool("wortava-arbeitsblatt"),
            base() << QStringLiteral("--schueler") << QStringLiteral("Mia") << QStringLiteral("-o") << none);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("keine Ergebnisse"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
}

TEST_F(PracticeSheets, TheReportWritesAndLinksEachPupilsSheet) {
    REQUIRE_POPPLER();
    const QString out = path(QStringLiteral("bericht"));
    const Outcome r =
        run(tool("wortava-auswertung"), {path(QStringLiteral("auswertung")), QStringLiteral("--db"), db(),
                                         QStringLiteral("--out"), out, QStringLiteral("--arbeitsblaetter")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("2 Übungsblätter"))) << r.out.toStdString();
    const QString html =
        QString::fromUtf8(testsupport::readFile(QDir(out).filePath(QStringLiteral("bericht.html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"uebungsblatt-lena.pdf\">"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"uebungsblatt-ben.pdf\">")));
    const QString lena = QDir(out).filePath(QStringLiteral("uebungsblatt-lena.pdf"));
    EXPECT_TRUE(pdfText(lena, 1).contains(QStringLiteral("Lenas Übungsblatt")));
    // Its picture comes from bilder/ beside the results folder, as the report's thumbnails.
    EXPECT_EQ(pageCount(lena), 2);

    // Without the option the report links no sheet.
    ASSERT_EQ(run(tool("wortava-auswertung"),
                  {path(QStringLiteral("auswertung")), QStringLiteral("--out"), path(QStringLiteral("ohne"))})
                  .exitCode,
              0);
    EXPECT_FALSE(QString::fromUtf8(testsupport::readFile(path(QStringLiteral("ohne/bericht.html"))))
                     .contains(QStringLiteral("uebungsblatt")));
}

TEST_F(Sheets, WrongCallsAndMissingFilesWriteNothing) {
    const QString pdf = path(QStringLiteral("x.pdf"));
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{QStringLiteral("--anzahl"), QStringLiteral("5")}, 2}, // neither table nor pupil
        {{QStringLiteral("--tabelle"), QStringLiteral("mathe")}, 2},
        {{QStringLiteral("--tabelle"), QStringLiteral("zeiten"), QStringLiteral("--anzahl"),
          QStringLiteral("0")},
         2},
        {{QStringLiteral("--tabelle"), QStringLiteral("zeiten"), QStringLiteral("--anzahl"),
          QStringLiteral("101")},
         2},
        {{QStringLiteral("--schueler"), QStringLiteral("Lena"), QStringLiteral("--klasse")}, 2},
        {{QStringLiteral("--tabelle"), QStringLiteral("zeiten")}, 1}, // an empty table
        {{QStringLiteral("--klasse")}, 1},                            // no results yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(tool("wortava-arbeitsblatt"), base() << c.args << QStringLiteral("-o") << pdf);
        EXPECT_EQ(r.exitCode, c.exit) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
    const Outcome r =
        run(tool("wortava-arbeitsblatt"),
            {QStringLiteral("--db"), path(QStringLiteral("fehlt.mdb")), QStringLiteral("--tabelle"),
             QStringLiteral("grammatik"), QStringLiteral("-o"), pdf});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nicht gefunden"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}
