// SPDX-License-Identifier: EUPL-1.2
// The report as a browser shows it: headless Chromium renders the page, and the bars must be
// where the numbers say.
#include "ClassResults.h"
#include "Reports.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace wortava;
using namespace wortava::auswertung;
using store::QuestionTable;

namespace {

QString findChromium() {
    for (const char* name : {"chromium", "chromium-browser"})
        if (const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name)); !p.isEmpty())
            return p;
    return {};
}

// Runs Chromium headless on `page` with its own profile and no network chatter.
bool chromium(const QString& program, const QString& profile, const QStringList& what, const QString& page,
              QByteArray* out = nullptr) {
    QStringList args = {QStringLiteral("--headless"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--hide-scrollbars"),
                        QStringLiteral("--force-device-scale-factor=1"),
                        QStringLiteral("--user-data-dir=") + profile};
    if (::geteuid() == 0)
        args.append(QStringLiteral("--no-sandbox")); // Chromium refuses its sandbox for root
    args += what;
    args.append(QUrl::fromLocalFile(page).toString());
    QProcess p;
    p.start(program, args);
    // A guard against a browser that never returns, not a measurement.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool near(QRgb px, int r, int g, int b) {
    return std::abs(qRed(px) - r) < 24 && std::abs(qGreen(px) - g) < 24 && std::abs(qBlue(px) - b) < 24;
}

// The longest horizontal run of pixels of one colour in any row.
QList<int> runsPerRow(const QImage& img, int r, int g, int b) {
    QList<int> runs(img.height(), 0);
    for (int y = 0; y < img.height(); ++y) {
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            run = near(img.pixel(x, y), r, g, b) ? run + 1 : 0;
            runs[y] = std::max(runs[y], run);
        }
    }
    return runs;
}

bool anyRowIn(const QList<int>& runs, int low, int high) {
    return std::any_of(runs.begin(), runs.end(), [&](int w) { return w >= low && w <= high; });
}

} // namespace

TEST(ReportInBrowser, BarsShowTheShares) {
    const QString browser = findChromium();
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (apt-get install -y chromium): skipping the browser check";

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("auswertung")));
    const toolstest::Played right{QStringLiteral("Q1"), QStringLiteral("R1"), QStringLiteral("R1")};
    const toolstest::Played right2{QStringLiteral("Q2"), QStringLiteral("R2"), QStringLiteral("R2")};
    const toolstest::Played wrong2{QStringLiteral("Q2"), QStringLiteral("R2"), QStringLiteral("F2")};
    toolstest::playRound(dir.path(), QStringLiteral("Anna"), QuestionTable::Rechtschreibung, true,
                         {right, right2});
    toolstest::playRound(dir.path(), QStringLiteral("Ben & <Co>"), QuestionTable::Rechtschreibung, true,
                         {right, wrong2});
    const ClassResults results =
        readResultsFolder(QDir(dir.path()).filePath(QStringLiteral("auswertung")), nullptr);
    const QString page = QDir(dir.path()).filePath(QStringLiteral("bericht.html"));
    testsupport::writeFile(page, reportHtml(results, dir.path(), QDateTime::currentDateTime()));

    QByteArray dom;
    ASSERT_TRUE(chromium(browser, QDir(dir.path()).filePath(QStringLiteral("p1")),
                         {QStringLiteral("--dump-dom")}, page, &dom));
    EXPECT_TRUE(dom.contains("<svg")) << dom.left(400).constData();
    // The quiz writes "<" and ">" of a name as "_"; the "&" reaches the page and must be escaped.
    EXPECT_TRUE(dom.contains("Ben &amp; _Co_"));

    const QString shot = QDir(dir.path()).filePath(QStringLiteral("bericht.png"));
    ASSERT_TRUE(chromium(browser, QDir(dir.path()).filePath(QStringLiteral("p2")),
                         {QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=1000,800")},
                         page));
    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    // The chart's bars are 360 pixels long: Anna all green, Ben half green and half red.
    const QList<int> green = runsPerRow(img, 0x2e, 0x7d, 0x32);
    const QList<int> red = runsPerRow(img, 0xc6, 0x28, 0x28);
    EXPECT_TRUE(anyRowIn(green, 350, 370)) << "no full green bar";
    EXPECT_TRUE(anyRowIn(green, 170, 190)) << "no half green bar";
    EXPECT_TRUE(anyRowIn(red, 170, 190)) << "no half red bar";
    // Anna's bar lies above Ben's: the chart is laid out in rows, not stacked on one spot.
    const auto firstRow = [](const QList<int>& runs, int low, int high) {
        return std::find_if(runs.begin(), runs.end(), [&](int w) { return w >= low && w <= high; }) -
               runs.begin();
    };
    EXPECT_LT(firstRow(green, 350, 370), firstRow(green, 170, 190));
}

TEST(ReportInBrowser, ThumbnailsShowWhereTheyAreUsed) {
    const QString browser = findChromium();
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (apt-get install -y chromium): skipping the browser check";
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("auswertung")) && root.mkpath(QStringLiteral("bilder")));
    // A magenta picture, used by the class table and by the pupil's part below it.
    testsupport::writeFile(root.filePath(QStringLiteral("bilder/hund.svg")),
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"90\">"
                           "<rect width=\"120\" height=\"90\" fill=\"#ff00ff\"/></svg>");
    const QString q = QStringLiteral("Wie schreibt man dieses Tier?");
    const QString db = root.filePath(QStringLiteral("db1.mdb"));
    toolstest::makeQuestionDb(
        db, QuestionTable::Rechtschreibung,
        {{q, QStringLiteral("Hunt"), QStringLiteral("Hund"), {}, QStringLiteral("hund")}});
    toolstest::playRound(dir.path(), QStringLiteral("Anna"), QuestionTable::Rechtschreibung, true,
                         {{q, QStringLiteral("Hund"), QStringLiteral("Hunt")}});
    const ClassResults results = readResultsFolder(root.filePath(QStringLiteral("auswertung")), nullptr);
    ReportPictures pictures;
    pictures.fromDatabase = true;
    pictures.names = loadPictureNames(db);
    pictures.thumbnails = makeThumbnails({QStringLiteral("hund")}, root.filePath(QStringLiteral("bilder")));
    const QString page = root.filePath(QStringLiteral("bericht.html"));
    testsupport::writeFile(page, reportHtml(results, dir.path(), QDateTime::currentDateTime(), &pictures));

    const QString shot = root.filePath(QStringLiteral("bericht.png"));
    ASSERT_TRUE(chromium(browser, root.filePath(QStringLiteral("p")),
                         {QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=1000,1200")},
                         page));
    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    const QList<int> magenta = runsPerRow(img, 0xff, 0x00, 0xff);
    // 64 x 48 in the class table, 48 x 36 in the pupil's part (36 px high there).
    EXPECT_EQ(std::count_if(magenta.begin(), magenta.end(), [](int w) { return w >= 62 && w <= 66; }), 48);
    EXPECT_EQ(std::count_if(magenta.begin(), magenta.end(), [](int w) { return w >= 46 && w <= 50; }), 36);
}

TEST(ReportInBrowser, TheWeeklyChartsShowEachWeeksRounds) {
    const QString browser = findChromium();
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (apt-get install -y chromium): skipping the browser check";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("auswertung")));
    const toolstest::Played right{QStringLiteral("Q1"), QStringLiteral("R1"), QStringLiteral("R1")};
    const toolstest::Played wrong{QStringLiteral("Q2"), QStringLiteral("R2"), QStringLiteral("F2")};
    const auto day = [](int d) {
        return QDateTime(QDate(2026, 10, d), QTime(10, 0), Qt::OffsetFromUTC, 7200);
    };
    // Three weeks in a row; the middle one has no round.
    toolstest::playRound(dir.path(), QStringLiteral("Anna"), QuestionTable::Grammatik, true, {right, wrong},
                         day(6));
    toolstest::playRound(dir.path(), QStringLiteral("Anna"), QuestionTable::Grammatik, false, {right, right},
                         day(20));
    toolstest::playRound(dir.path(), QStringLiteral("Anna"), QuestionTable::Grammatik, false, {wrong, wrong});
    const ClassResults results =
        readResultsFolder(QDir(dir.path()).filePath(QStringLiteral("auswertung")), nullptr);
    const QString page = QDir(dir.path()).filePath(QStringLiteral("bericht.html"));
    testsupport::writeFile(page, reportHtml(results, dir.path(), QDateTime::currentDateTime()));

    QByteArray dom;
    ASSERT_TRUE(chromium(browser, QDir(dir.path()).filePath(QStringLiteral("p1")),
                         {QStringLiteral("--dump-dom")}, page, &dom));
    EXPECT_TRUE(dom.contains("KW 41/2026") && dom.contains("KW 43/2026")) << "the weeks are named";
    EXPECT_TRUE(dom.contains("ohne Datum: 1 Runde"));
    const QString shot = QDir(dir.path()).filePath(QStringLiteral("bericht.png"));
    ASSERT_TRUE(chromium(browser, QDir(dir.path()).filePath(QStringLiteral("p2")),
                         {QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=1000,2000")},
                         page));
    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    // Grey week bars: 160 px wide in the class chart (760 px, three weeks), 62 px in Anna's (340 px).
    const QList<int> grey = runsPerRow(img, 0xb0, 0xbe, 0xc5);
    EXPECT_TRUE(anyRowIn(grey, 150, 170)) << "no week bar in the class chart";
    EXPECT_TRUE(anyRowIn(grey, 55, 70)) << "no week bar in the pupil's chart";
    // Both weeks with rounds are full height: one round each, the tallest there is.
    const auto rows = std::count_if(grey.begin(), grey.end(), [](int w) { return w >= 150 && w <= 170; });
    EXPECT_GT(rows, 100) << "the class chart's bars are not full height";
    // The share line: green points at 50 % and 100 %.
    EXPECT_TRUE(anyRowIn(runsPerRow(img, 0x2e, 0x7d, 0x32), 4, 8)) << "no share point";
}
