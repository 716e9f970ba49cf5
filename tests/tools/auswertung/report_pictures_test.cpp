// SPDX-License-Identifier: EUPL-1.2
// The class report's pictures and its part per pupil.
#include "ClassResults.h"
#include "Quarters.h"
#include "Reports.h"
#include "Thumbnails.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wortava;
using namespace wortava::auswertung;
using store::QuestionTable;

namespace {

const QString kTier = QStringLiteral("Wie schreibt man dieses Tier?");

QByteArray colourSvg(const char* colour) {
    return QByteArray(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"90\"><rect width=\"120\" "
               "height=\"90\" fill=\"") +
           colour + "\"/></svg>";
}

// A program folder: bilder with one picture per format and a broken one, a database whose spelling
// questions share their text, and two pupils' rounds.
class ReportPictures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("auswertung")) && root.mkpath(QStringLiteral("bilder")));
        testsupport::writeFile(bilder("hund.svg"), colourSvg("#ff00ff"));
        QImage cat(300, 150, QImage::Format_RGB32); // larger than a thumbnail: scaled down
        cat.fill(QColor(0, 200, 200));
        cat.save(bilder("katze.png"), "PNG");
        testsupport::writeFile(bilder("kaputt.wmf"), "kein Bild");
        db = root.filePath(QStringLiteral("db1.mdb"));
        toolstest::makeQuestionDb(
            db, QuestionTable::Rechtschreibung,
            {{kTier, QStringLiteral("Hunt"), QStringLiteral("Hund"), {}, QStringLiteral("hund")},
             {kTier, QStringLiteral("Kaze"), QStringLiteral("Katze"), {}, QStringLiteral("katze")},
             {kTier, QStringLiteral("Mauß"), QStringLiteral("Maus"), {}, QStringLiteral("maus")},
             {kTier, QStringLiteral("Igl"), QStringLiteral("Igel"), {}, QStringLiteral("kaputt")},
             {kTier, QStringLiteral("Fich"), QStringLiteral("Fisch"), {}, {}}});
        const auto played = [](const char* correct, const char* given) {
            return toolstest::Played{kTier, QString::fromUtf8(correct), QString::fromUtf8(given)};
        };
        toolstest::playRound(dir.path(), QStringLiteral("Anna"), QuestionTable::Rechtschreibung, true,
                             {played("Hund", "Hunt"), played("Hund", "Hunt"), played("Hund", "Hund"),
                              played("Katze", "Kaze"), played("Maus", "Mauß"), played("Igel", "Igl"),
                              played("Fisch", "Fich"), played("Katze", "Katze")});
        toolstest::playRound(dir.path(), QStringLiteral("Ben"), QuestionTable::Rechtschreibung, true,
                             {played("Hund", "Hund"), played("Katze", "Katze")});
    }
    QString bilder(const char* name) const { return root.filePath(QStringLiteral("bilder/") + name); }
    QString results() const { return root.filePath(QStringLiteral("auswertung")); }

    QString page(bool withDatabase) const {
        const ClassResults r = readResultsFolder(results(), nullptr);
        wortava::auswertung::ReportPictures pictures;
        pictures.fromDatabase = withDatabase;
        if (withDatabase) {
            pictures.names = loadPictureNames(db);
            pictures.thumbnails = makeThumbnails({QStringLiteral("hund"), QStringLiteral("katze"),
                                                  QStringLiteral("maus"), QStringLiteral("kaputt")},
                                                 root.filePath(QStringLiteral("bilder")));
        }
        return QString::fromUtf8(reportHtml(r, results(), QDateTime::currentDateTime(), &pictures));
    }

    QTemporaryDir dir;
    QDir root;
    QString db;
};

TEST_F(ReportPictures, ThumbnailsAreMadeAsTheQuizFindsThePictures) {
    const QHash<QString, Thumbnail> t =
        makeThumbnails({QStringLiteral("hund"), QStringLiteral("katze"), QStringLiteral("katze"),
                        QStringLiteral("maus"), QStringLiteral("kaputt")},
                       root.filePath(QStringLiteral("bilder")));
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t["hund"].shown, QStringLiteral("bilder/hund.svg"));
    EXPECT_EQ(t["hund"].size, QSize(64, 48)) << "fitted into the thumbnail, aspect kept";
    EXPECT_EQ(t["katze"].size, QSize(64, 32));
    const QImage cat = QImage::fromData(t["katze"].png, "PNG");
    EXPECT_EQ(cat.size(), QSize(128, 64)) << "twice the shown size";
    EXPECT_EQ(cat.pixelColor(64, 32), QColor(0, 200, 200));
    EXPECT_TRUE(t["maus"].png.isEmpty());
    EXPECT_EQ(t["maus"].problem, QStringLiteral("bilder/maus.wmf fehlt (auch .svg, .png, .jpg)"));
    EXPECT_TRUE(
        t["kaputt"].problem.startsWith(QStringLiteral("bilder/kaputt.wmf kann nicht gezeigt werden: ")))
        << t["kaputt"].problem.toStdString();
}

TEST_F(ReportPictures, AThumbnailIsWhatTheQuizBoxShowsAtThumbnailSize) {
    testsupport::writeLargePictures(QDir(root.filePath(QStringLiteral("bilder"))));
    struct Case {
        const char* name;
        QSize size;      // the thumbnail's
        QSizeF quarters; // the quarters' size in the quiz's box (193 x 233)
        QSizeF shown;    // what of it the box shows
    };
    const Case cases[] = {
        {"scheune", {64, 48}, {193, 144.75}, {193, 144.75}}, // shrunk to the box, then to 64
        {"pferd", {51, 64}, {186.4, 233}, {186.4, 233}},
        {"karte", {53, 64}, {400, 300}, {193, 233}}, // its top-left corner, as the quiz cuts it
    };
    const QHash<QString, Thumbnail> made =
        makeThumbnails({QStringLiteral("scheune"), QStringLiteral("pferd"), QStringLiteral("karte")},
                       root.filePath(QStringLiteral("bilder")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Thumbnail& t = made[QString::fromLatin1(c.name)];
        EXPECT_EQ(t.size, c.size);
        const QImage png = QImage::fromData(t.png, "PNG").convertToFormat(QImage::Format_RGB32);
        QImage expected(c.size * 2, QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            const double scale = expected.width() / c.shown.width();
            testsupport::drawQuarters(painter, QRectF(QPointF(0, 0), c.quarters * scale));
        }
        EXPECT_LT(testsupport::meanDifference(png, expected), 4.0);
    }
}

TEST_F(ReportPictures, EachQuestionShowsItsPictureAndEachPictureIsEmbeddedOnce) {
    const QString html = page(true);
    // Hund appears in the class table and in Anna's part: one embedded copy, used twice.
    EXPECT_EQ(html.count(QStringLiteral("<image id=")), 2) << "hund and katze, nothing else";
    const QRegularExpression hundUse(
        QStringLiteral("<title>bilder/hund.svg</title><use href=\"#(bild-\\d+)\"/>"));
    const QRegularExpressionMatch m = hundUse.match(html);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(html.count(QStringLiteral("<image id=\"%1\"").arg(m.captured(1))), 1);
    EXPECT_GE(html.count(QStringLiteral("href=\"#%1\"").arg(m.captured(1))), 2);
    EXPECT_TRUE(html.contains(QStringLiteral("bilder/maus.wmf fehlt")));
    EXPECT_TRUE(html.contains(QStringLiteral("bilder/kaputt.wmf kann nicht gezeigt werden")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"bild note\">nicht in der Datenbank</td>")))
        << "Fisch has no picture name";
    EXPECT_FALSE(html.contains(QStringLiteral("src=\""))) << "nothing loaded from elsewhere";
}

TEST_F(ReportPictures, WithoutTheDatabaseTheCellSaysSo) {
    const QString html = page(false);
    EXPECT_EQ(html.count(QStringLiteral("<image id=")), 0);
    EXPECT_TRUE(html.contains(QStringLiteral("ohne --db unbekannt")));
    EXPECT_TRUE(html.contains(QStringLiteral("<code>--db db1.mdb</code>")));
}

TEST_F(ReportPictures, EachPupilsPartListsTheMostMissedWithTheAnswersGiven) {
    const ClassResults r = readResultsFolder(results(), nullptr);
    const auto anna = std::find_if(r.pupils.begin(), r.pupils.end(),
                                   [](const PupilTopic& p) { return p.pupil == QLatin1String("Anna"); });
    ASSERT_NE(anna, r.pupils.end());
    ASSERT_EQ(anna->missed.size(), 5);
    EXPECT_EQ(anna->missed[0].correct, QStringLiteral("Hund"));
    EXPECT_EQ(anna->missed[0].wrong, 2);
    EXPECT_EQ(anna->missed[0].asked, 3) << "every asking counts, also the right one";
    EXPECT_EQ(anna->missed[1].correct, QStringLiteral("Maus"))
        << "then the larger share: 1 of 1 before 1 of 2";
    const auto ben = std::find_if(r.pupils.begin(), r.pupils.end(),
                                  [](const PupilTopic& p) { return p.pupil == QLatin1String("Ben"); });
    ASSERT_NE(ben, r.pupils.end());
    EXPECT_TRUE(ben->missed.isEmpty());

    const QString html = page(true);
    EXPECT_TRUE(
        html.contains(QStringLiteral("<td class=\"given\">Hunt (2×)</td><td class=\"n\">2 von 3</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3>Ben</h3>\n<p>Keine Frage falsch beantwortet.</p>")));
}

TEST_F(ReportPictures, TheToolFindsBilderBesideTheResultsOrWhereItIsTold) {
    const QString tool = QStringLiteral(WORTAVA_BIN_DIR "/wortava-auswertung");
    const auto run = [&](QStringList extra) {
        QProcess p;
        p.start(tool,
                QStringList{results(), QStringLiteral("--db"), db, QStringLiteral("--out"), dir.path()} +
                    extra);
        EXPECT_TRUE(p.waitForFinished(60000)); // a guard against a hang
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return QString::fromUtf8(testsupport::readFile(root.filePath(QStringLiteral("bericht.html"))));
    };
    EXPECT_TRUE(run({}).contains(QStringLiteral("<title>bilder/hund.svg</title>")));
    // Elsewhere: only a PNG named hund there.
    ASSERT_TRUE(root.mkpath(QStringLiteral("andere")));
    QImage(10, 10, QImage::Format_RGB32).save(root.filePath(QStringLiteral("andere/hund.png")), "PNG");
    const QString other = run({QStringLiteral("--bilder"), root.filePath(QStringLiteral("andere"))});
    EXPECT_TRUE(other.contains(QStringLiteral("<title>bilder/hund.png</title>")));
    EXPECT_TRUE(other.contains(QStringLiteral("bilder/katze.wmf fehlt")));
}

// Without --db the tool takes db1.mdb of the working folder, as wortava-fragen does, when there is one.
TEST_F(ReportPictures, WithoutDbTheToolTakesDb1InTheWorkingFolder) {
    ASSERT_TRUE(root.mkpath(QStringLiteral("leer")));
    struct Case {
        const char* workingFolder;
        const char* wanted;
    };
    for (const Case& c : {Case{".", "<title>bilder/hund.svg</title>"}, Case{"leer", "ohne --db unbekannt"}}) {
        SCOPED_TRACE(c.workingFolder);
        const toolstest::Outcome r = toolstest::run(toolstest::tool("wortava-auswertung"),
                                                    {results(), QStringLiteral("--out"), dir.path()},
                                                    root.filePath(QString::fromLatin1(c.workingFolder)));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString html =
            QString::fromUtf8(testsupport::readFile(root.filePath(QStringLiteral("bericht.html"))));
        EXPECT_TRUE(html.contains(QString::fromLatin1(c.wanted)));
    }
}

} // namespace
