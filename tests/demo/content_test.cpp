// SPDX-License-Identifier: EUPL-1.2
// The shipped demo content: the question database, its pictures, the banner and the window icon.
#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureLookup.h"
#include "store/Questions.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace {

const QString kBilder = QStringLiteral(WORTAVA_SOURCE_DIR "/demo/bilder");
constexpr int kMaxAnswerLength = 22; // what an answer button shows in full

struct Row {
    QString frage, falsch, richtig, grad;
    bool bildNull = true;
    QString bild;
};

QString text(sqlite3_stmt* s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
}

class DemoDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open_v2(WORTAVA_DEMO_DB, &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    std::vector<QString> query(const char* sql) {
        std::vector<QString> out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out.push_back(text(s, 0));
        sqlite3_finalize(s);
        return out;
    }

    std::vector<Row> rows(const QString& table) {
        std::vector<Row> out;
        const QByteArray sql =
            "SELECT \"Frage\", \"falsche Antwort\", \"richtige Antwort\", \"Schwierigkeitsgrad\", "
            "\"Bild\" FROM \"" +
            table.toUtf8() + "\" ORDER BY \"ID\"";
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.constData(), -1, &s, nullptr), SQLITE_OK);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out.push_back({text(s, 0), text(s, 1), text(s, 2), text(s, 3),
                           sqlite3_column_type(s, 4) == SQLITE_NULL, text(s, 4)});
        sqlite3_finalize(s);
        return out;
    }

    sqlite3* db_ = nullptr;
};

TEST_F(DemoDatabase, SchemaIsTheProgramsOwn) {
    QString schema;
    for (const QString& sql : query("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid"))
        schema += sql + QStringLiteral(";\n");
    EXPECT_EQ(schema, wortava::store::schemaSql());
}

TEST_F(DemoDatabase, EveryQuestionIsPlayable) {
    using wortava::store::QuestionTable;
    const std::set<QString> grades = {QStringLiteral("leicht"), QStringLiteral("mittel"),
                                      QStringLiteral("schwer")};
    const QRegularExpression baseName(QStringLiteral("^[a-z]+$"));
    for (QuestionTable t :
         {QuestionTable::Grammatik, QuestionTable::Rechtschreibung, QuestionTable::Zeiten}) {
        const QString table = wortava::store::tableName(t);
        const std::vector<Row> all = rows(table);
        EXPECT_GE(all.size(), 25u) << qPrintable(table);
        for (const Row& r : all) {
            SCOPED_TRACE(qPrintable(table + QStringLiteral(": ") + r.frage));
            EXPECT_FALSE(r.frage.isEmpty());
            EXPECT_FALSE(r.falsch.isEmpty());
            EXPECT_FALSE(r.richtig.isEmpty());
            EXPECT_NE(r.falsch, r.richtig);
            EXPECT_LE(r.falsch.size(), kMaxAnswerLength);
            EXPECT_LE(r.richtig.size(), kMaxAnswerLength);
            EXPECT_EQ(r.falsch, r.falsch.trimmed());
            EXPECT_EQ(r.richtig, r.richtig.trimmed());
            EXPECT_TRUE(grades.count(r.grad));
            if (t == QuestionTable::Rechtschreibung) {
                ASSERT_FALSE(r.bildNull);
                EXPECT_TRUE(baseName.match(r.bild).hasMatch()) << qPrintable(r.bild);
                EXPECT_TRUE(wortava::pictures::findQuestionPicture(kBilder, r.bild).found)
                    << qPrintable(r.bild);
            } else {
                EXPECT_TRUE(r.bildNull);
            }
        }
    }
}

// A wrong answer that is itself a right form of some other kind (a Konjunktiv offered as a wrong
// Futur, an inflected positive as a wrong comparative) teaches the pupil that it is wrong.
TEST_F(DemoDatabase, NoWrongAnswerIsARealFormOfItsOwn) {
    for (const Row& r : rows(QStringLiteral("grammatik"))) {
        if (r.falsch == QStringLiteral("großer")) {
            EXPECT_TRUE(r.frage.contains(QStringLiteral("– am größten"))) << qPrintable(r.frage);
        }
    }
    for (const Row& r : rows(QStringLiteral("zeiten")))
        EXPECT_NE(r.falsch, QStringLiteral("du werdest kommen")) << qPrintable(r.frage);
}

quint16 word(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 dword(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Walks each metafile record by record, replaying the object table the way a player fills it.
TEST(DemoPictures, MetafilesAreWellFormed) {
    const QStringList files = QDir(kBilder).entryList({QStringLiteral("*.wmf")}, QDir::Files);
    ASSERT_GE(files.size(), 25);
    for (const QString& name : files) {
        SCOPED_TRACE(qPrintable(name));
        const QByteArray b = testsupport::readFile(kBilder + QLatin1Char('/') + name);
        ASSERT_GE(b.size(), 22 + 18 + 6);
        EXPECT_EQ(dword(b, 0), 0x9AC6CDD7u);
        quint16 sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= word(b, 2 * i);
        EXPECT_EQ(sum, word(b, 20));
        const int inch = word(b, 14);
        EXPECT_LE((word(b, 10) - word(b, 6)) * 96 / inch, 193);
        EXPECT_LE((word(b, 12) - word(b, 8)) * 96 / inch, 233);

        const qsizetype h = 22;
        EXPECT_EQ(word(b, h), 1);
        EXPECT_EQ(word(b, h + 2), 9);
        EXPECT_EQ(dword(b, h + 6), static_cast<quint32>((b.size() - h) / 2));
        const int objects = word(b, h + 10);
        quint32 maxRecord = 0;
        std::vector<bool> table(static_cast<std::size_t>(objects), false);
        qsizetype at = h + 18;
        bool sawEof = false;
        while (at + 6 <= b.size()) {
            const quint32 words = dword(b, at);
            const quint16 function = word(b, at + 4);
            ASSERT_GE(words, 3u);
            ASSERT_LE(at + 2 * static_cast<qsizetype>(words), b.size());
            maxRecord = std::max(maxRecord, words);
            if (function == 0x02FA || function == 0x02FC) {
                auto free = std::find(table.begin(), table.end(), false);
                ASSERT_NE(free, table.end()) << "object table overflow";
                *free = true;
            } else if (function == 0x012D || function == 0x01F0) {
                const int index = word(b, at + 6);
                ASSERT_LT(index, objects);
                EXPECT_TRUE(table[static_cast<std::size_t>(index)]);
                if (function == 0x01F0)
                    table[static_cast<std::size_t>(index)] = false;
            } else if (function == 0x0324 || function == 0x0325) {
                EXPECT_EQ(words, 3u + 1u + 2u * word(b, at + 6));
            }
            at += 2 * static_cast<qsizetype>(words);
            if (function == 0) {
                sawEof = true;
                break;
            }
        }
        EXPECT_TRUE(sawEof);
        EXPECT_EQ(at, b.size());
        EXPECT_EQ(maxRecord, dword(b, h + 12));
    }
}

// What a teacher of today brings: three SVGs and one PNG with transparent corners, made by the generator.
TEST(DemoPictures, TodaysFormatsFitTheBoxAndDraw) {
    const QDir bilder(kBilder);
    const QStringList svgs = bilder.entryList({QStringLiteral("*.svg")}, QDir::Files);
    const QStringList pngs = bilder.entryList({QStringLiteral("*.png")}, QDir::Files);
    EXPECT_EQ(svgs.size(), 3);
    EXPECT_EQ(pngs.size(), 1);
    for (const QString& name : svgs + pngs) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_FALSE(QFileInfo::exists(bilder.filePath(QFileInfo(name).completeBaseName() + ".wmf")))
            << "a metafile of the same name would be shown instead";
        QString error;
        const QImage image = wortava::pictures::loadPicture(bilder.filePath(name), 1.0, &error);
        ASSERT_FALSE(image.isNull()) << qPrintable(error);
        EXPECT_LE(image.deviceIndependentSize().width(), 193);
        EXPECT_LE(image.deviceIndependentSize().height(), 233);
        EXPECT_FALSE(image.allGray());
    }
    if (!pngs.isEmpty()) {
        EXPECT_EQ(QImage(bilder.filePath(pngs.front())).pixelColor(0, 0).alpha(), 0);
    }
}

TEST(DemoPictures, PlaceholderIsA24BitBitmap) {
    const QString path = kBilder + QStringLiteral("/unbenannt.bmp");
    const QByteArray b = testsupport::readFile(path);
    ASSERT_GE(b.size(), 54);
    EXPECT_TRUE(b.startsWith("BM"));
    EXPECT_EQ(word(b, 28), 24);
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "bmp");
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull());
    EXPECT_LE(img.width(), 193);
    EXPECT_LE(img.height(), 233);
}

TEST(ProgramPictures, BannerIsABaselineJpegOfTheBannerSize) {
    const QByteArray b = testsupport::readFile(QStringLiteral(":/wortava/banner.jpg"));
    ASSERT_GE(b.size(), 100);
    EXPECT_TRUE(b.startsWith("\xFF\xD8\xFF\xE0"));
    EXPECT_EQ(b.mid(6, 5), QByteArray("JFIF", 5));
    EXPECT_TRUE(b.contains("\xFF\xC0"));
    EXPECT_FALSE(b.contains("\xFF\xC2")); // progressive
    QImageReader reader(QStringLiteral(":/wortava/banner.jpg"));
    EXPECT_EQ(reader.size(), QSize(291, 70));
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull());
    EXPECT_FALSE(img.allGray());
}

TEST(ProgramPictures, IconHas32And16PixelImagesIn16Colours) {
    const QByteArray b = testsupport::readFile(QStringLiteral(":/wortava/wortava.ico"));
    ASSERT_GE(b.size(), 6 + 2 * 16);
    ASSERT_EQ(word(b, 2), 1);
    ASSERT_EQ(word(b, 4), 2);
    for (int i = 0; i < 2; ++i) {
        const qsizetype e = 6 + 16 * i;
        EXPECT_EQ(static_cast<unsigned char>(b[e]), i == 0 ? 32 : 16);
        EXPECT_EQ(static_cast<unsigned char>(b[e + 2]), 16);
        EXPECT_EQ(word(b, e + 6), 4);
        EXPECT_EQ(word(b, static_cast<qsizetype>(dword(b, e + 12)) + 14), 4);
    }
    QImageReader reader(QStringLiteral(":/wortava/wortava.ico"));
    ASSERT_TRUE(reader.canRead()) << "Qt's ico image plugin is missing";
    std::set<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.width(), img.height());
        sizes.insert(img.width());
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32}));
}

} // namespace
