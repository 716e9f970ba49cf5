// SPDX-License-Identifier: EUPL-1.2
#include "similarity.h"

#include "platform/pictures/wmf/Player.h"
#include "platform/pictures/wmf/Render.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "testsupport.h"

#include <map>

using namespace wortava::wmf;

namespace {

QStringList filesUnder(const QString& dir, const QString& pattern) {
    QStringList out;
    QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Floors from the first honest run, a little below it: a guard against regressions, not a target.
struct Floor {
    double mean;
    double worst;
};
// First run: windows 0.949 (one file; 0.962 once the viewport origin moved the picture); lo mean 0.828, worst
// 0.308; inkscape 0.905 / 0.402; wmf2gd 0.627 / -0.183. The low ones are mostly the references' own faults
// (missing Symbol glyphs, lost formula text).
const std::map<QString, Floor> kFloors = {
    {QStringLiteral("windows"), {0.92, 0.92}},
    {QStringLiteral("lo"), {0.80, 0.28}},
    {QStringLiteral("inkscape"), {0.88, 0.37}},
    {QStringLiteral("wmf2gd"), {0.60, -0.25}},
};

} // namespace

TEST(WmfFixtures, EveryRealFileRenders) {
    WORTAVA_REQUIRE_SHARED();
    const QString root = testsupport::sharedFixtures() + QStringLiteral("/wmf");
    const QStringList files = filesUnder(root, QStringLiteral("*.wmf"));
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        QString error;
        const QImage img = renderImage(testsupport::readFile(path), 1.0, Qt::white, &error);
        EXPECT_FALSE(img.isNull()) << qPrintable(QDir(root).relativeFilePath(path)) << ": "
                                   << qPrintable(error);
    }
}

// The work budget alone bounds what a file may cost: a real file is drawn as it would be if every path
// were smoothed, at its natural size and on screens of two and four times the density.
TEST(WmfFixtures, RealFilesAreDrawnAsIfEveryPathWereSmoothed) {
    WORTAVA_REQUIRE_SHARED();
    const QString root = testsupport::sharedFixtures() + QStringLiteral("/wmf");
    const QStringList files = filesUnder(root, QStringLiteral("*.wmf"));
    ASSERT_FALSE(files.isEmpty());
    struct Smoothed {
        Smoothed() { forceSmoothingForTesting(true); }
        ~Smoothed() { forceSmoothingForTesting(false); }
        Smoothed(const Smoothed&) = delete;
        Smoothed& operator=(const Smoothed&) = delete;
    };
    for (const QString& path : files) {
        const QByteArray bytes = testsupport::readFile(path);
        for (const qreal scale : {1.0, 2.0, 4.0}) {
            const QImage drawn = renderImage(bytes, scale, Qt::white);
            QImage smoothed;
            {
                const Smoothed forced;
                smoothed = renderImage(bytes, scale, Qt::white);
            }
            EXPECT_FALSE(drawn.isNull()) << qPrintable(QDir(root).relativeFilePath(path));
            EXPECT_TRUE(drawn == smoothed)
                << qPrintable(QDir(root).relativeFilePath(path)) << " at " << scale;
        }
    }
}

// The fixture draws the Symbol, Wingdings, Wingdings 2 and Wingdings 3 code tables. Wingdings 2 and 3
// must not draw what Symbol draws: the same file with their face renamed "Symbol" looks different.
TEST(WmfFixtures, WingdingsTwoAndThreeDrawTheirOwnGlyphs) {
    WORTAVA_REQUIRE_SHARED();
    const QByteArray bytes = testsupport::readFile(testsupport::sharedFixtures() +
                                                   QStringLiteral("/wmf/wmf2svg/symbol-font-tables.wmf"));
    const QImage drawn = renderImage(bytes, 1.0, Qt::white);
    ASSERT_FALSE(drawn.isNull());
    for (const char* face : {"Wingdings 2", "Wingdings 3"}) {
        QByteArray asSymbol = bytes;
        const qsizetype at = asSymbol.indexOf(QByteArray(face));
        ASSERT_GE(at, 0) << face;
        asSymbol.replace(at, qsizetype(qstrlen(face)),
                         QByteArray("Symbol").leftJustified(qsizetype(qstrlen(face)), '\0'));
        const QImage symbol = renderImage(asSymbol, 1.0, Qt::white);
        ASSERT_EQ(symbol.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += std::abs(qGray(drawn.pixel(x, y)) - qGray(symbol.pixel(x, y))) > 96;
        EXPECT_GT(differing, 2000) << face << " draws Symbol's letters";
    }
}

TEST(WmfFixtures, LooksLikeTheReferenceRenderings) {
    WORTAVA_REQUIRE_SHARED();
    const QString fixtures = testsupport::sharedFixtures();
    const QString refRoot = fixtures + QStringLiteral("/wmf-ref");
    std::map<QString, QImage> ours;
    for (const QString& renderer : QDir(refRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        double sum = 0, worst = 1;
        QString worstName;
        int n = 0;
        for (const QString& ref : filesUnder(refRoot + '/' + renderer, QStringLiteral("*.png"))) {
            const QString rel = QDir(refRoot + '/' + renderer).relativeFilePath(ref);
            const QString wmf = fixtures + QStringLiteral("/wmf/") + rel.chopped(4) + QStringLiteral(".wmf");
            if (!QFile::exists(wmf))
                continue;
            if (!ours.count(wmf))
                ours[wmf] = renderImage(testsupport::readFile(wmf), 1.0, Qt::white);
            const double s = pictureSimilarity(ours[wmf], QImage(ref));
            std::printf("  %-9s %-45s %.3f\n", qPrintable(renderer), qPrintable(rel), s);
            sum += s;
            ++n;
            if (s < worst) {
                worst = s;
                worstName = rel;
            }
        }
        if (n == 0)
            continue;
        const double mean = sum / n;
        std::printf("%s: %d files, mean similarity %.3f, worst %.3f (%s)\n", qPrintable(renderer), n, mean,
                    worst, qPrintable(worstName));
        const auto floor = kFloors.find(renderer);
        if (floor != kFloors.end()) {
            EXPECT_GE(mean, floor->second.mean) << qPrintable(renderer);
            EXPECT_GE(worst, floor->second.worst) << qPrintable(renderer) << " " << qPrintable(worstName);
        }
    }
}

TEST(WmfFixtures, DamagedFilesAreRefusedOrDrawn) {
    WORTAVA_REQUIRE_SHARED();
    const QString root = testsupport::sharedFixtures() + QStringLiteral("/wmf-bad");
    const QStringList files = filesUnder(root, QStringLiteral("*.wmf"));
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        const QImage img = renderImage(testsupport::readFile(path), 2.0, Qt::transparent, &error);
        std::printf("  %-40s %s (%lld ms)\n", qPrintable(QDir(root).relativeFilePath(path)),
                    img.isNull()
                        ? qPrintable(QStringLiteral("abgelehnt: ") + error)
                        : qPrintable(QStringLiteral("gezeichnet %1x%2").arg(img.width()).arg(img.height())),
                    timer.elapsed());
        EXPECT_TRUE(img.isNull() ? !error.isEmpty() : img.width() > 0);
    }
}
