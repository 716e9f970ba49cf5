// SPDX-License-Identifier: EUPL-1.2
// A table handed to a colleague with its pictures: wortava-fragen export --mit-bildern, import --bilder.
#include "QuestionTransfer.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wortava;
using store::QuestionTable;

namespace {

using toolstest::Outcome;

Outcome runFragen(const QStringList& args) {
    return toolstest::run(toolstest::tool("wortava-fragen"), args);
}

toolstest::Values row(const QString& question, const std::optional<QString>& picture) {
    return {question, QStringLiteral("falsch"), QStringLiteral("richtig"), {}, picture};
}

QStringList pictureNames(const QString& db) {
    QStringList out;
    for (const fragen::Row& r : fragen::readRows(db, QuestionTable::Rechtschreibung))
        out << r.values[4].value_or(QStringLiteral("NULL"));
    return out;
}

class PictureTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* d : {"alt/bilder", "neu/bilder", "von/bilder"})
            QDir(dir.path()).mkpath(QString::fromLatin1(d));
    }
    QString path(const QString& rel) const { return QDir(dir.path()).filePath(rel); }
    void write(const QString& rel, const QByteArray& bytes) const {
        testsupport::writeFile(path(rel), bytes);
    }
    QStringList files(const QString& rel) const { return QDir(path(rel)).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureTransfer, ExportCopiesEveryNamedPictureAndNamesTheMissing) {
    write(QStringLiteral("alt/bilder/hund.wmf"), "hund-wmf");
    write(QStringLiteral("alt/bilder/katze.svg"), "katze-svg");
    write(QStringLiteral("alt/bilder/katze.png"), "katze-png"); // hidden by the .svg, as in the quiz
    write(QStringLiteral("geheim.wmf"), "outside");
    const QString db = path(QStringLiteral("alt/db1.mdb"));
    toolstest::makeQuestionDb(db, QuestionTable::Rechtschreibung,
                              {row(QStringLiteral("Hund?"), QStringLiteral("hund")),
                               row(QStringLiteral("Katze?"), QStringLiteral("katze")),
                               row(QStringLiteral("Noch ein Hund?"), QStringLiteral("hund")),
                               row(QStringLiteral("Maus?"), QStringLiteral("maus")),
                               row(QStringLiteral("Ohne?"), std::nullopt),
                               row(QStringLiteral("Heimlich?"), QStringLiteral("../geheim"))});
    const Outcome r =
        runFragen({QStringLiteral("--db"), db, QStringLiteral("--programmordner"),
                   path(QStringLiteral("alt")), QStringLiteral("export"), QStringLiteral("rechtschreibung"),
                   QStringLiteral("--mit-bildern"), path(QStringLiteral("ziel"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(files(QStringLiteral("ziel")), QStringList{"rechtschreibung.csv"});
    EXPECT_EQ(files(QStringLiteral("ziel/bilder")), QStringList({"hund.wmf", "katze.svg"}));
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("ziel/bilder/katze.svg"))), "katze-svg");
    EXPECT_TRUE(r.out.contains(QStringLiteral("2 Bilder nach"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Datensatz 4 („Maus?“): bilder/maus.wmf fehlt")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Datensatz 6 („Heimlich?“): Bildname ohne Ordner")))
        << r.err.toStdString();

    // A CSV named by the teacher goes where it is named; the pictures still into ZIELORDNER/bilder.
    const Outcome named = runFragen({QStringLiteral("--db"), db, QStringLiteral("--programmordner"),
                                     path(QStringLiteral("alt")), QStringLiteral("export"),
                                     QStringLiteral("rechtschreibung"), path(QStringLiteral("tabelle.csv")),
                                     QStringLiteral("--mit-bildern"), path(QStringLiteral("ziel2"))});
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("tabelle.csv"))));
    EXPECT_EQ(files(QStringLiteral("ziel2/bilder")).size(), 2);
}

TEST_F(PictureTransfer, ImportCleansNamesAndNeverReplacesAnotherPicture) {
    // In the colleague's folder.
    write(QStringLiteral("von/bilder/hund.wmf"), "hund");
    write(QStringLiteral("von/bilder/Schäfchen Groß.png"), "schaf");
    write(QStringLiteral("von/bilder/maus.wmf"), "maus-neu");
    write(QStringLiteral("von/bilder/igel.wmf"), "igel-wmf");
    // Already in this program's bilder/: the same dog, another mouse, a hedgehog the new .wmf would hide.
    write(QStringLiteral("neu/bilder/hund.wmf"), "hund");
    write(QStringLiteral("neu/bilder/maus.wmf"), "maus-alt");
    write(QStringLiteral("neu/bilder/igel.svg"), "igel-svg");
    write(QStringLiteral("fragen.csv"), "Frage;falsche Antwort;richtige Antwort;Bild\r\n"
                                        "Hund?;a;b;hund\r\n"
                                        "Schaf?;a;b;Schäfchen Groß\r\n"
                                        "Maus?;a;b;maus\r\n"
                                        "Igel?;a;b;igel\r\n"
                                        "Fehlt?;a;b;fuchs\r\n"
                                        "Zweimal Maus?;a;b;maus\r\n");
    const QString db = path(QStringLiteral("neu/db1.mdb"));
    toolstest::makeQuestionDb(db, QuestionTable::Rechtschreibung);
    const Outcome r = runFragen({QStringLiteral("--db"), db, QStringLiteral("--programmordner"),
                                 path(QStringLiteral("neu")), QStringLiteral("import"),
                                 QStringLiteral("rechtschreibung"), path(QStringLiteral("fragen.csv")),
                                 QStringLiteral("--bilder"), path(QStringLiteral("von/bilder"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(pictureNames(db),
              QStringList({"hund", "schaefchen_gross", "maus-2", "igel-2", "fuchs", "maus-2"}));
    EXPECT_EQ(files(QStringLiteral("neu/bilder")),
              QStringList(
                  {"hund.wmf", "igel-2.wmf", "igel.svg", "maus-2.wmf", "maus.wmf", "schaefchen_gross.png"}));
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("neu/bilder/maus.wmf"))), "maus-alt");
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("neu/bilder/maus-2.wmf"))), "maus-neu");
    EXPECT_TRUE(r.out.contains(QStringLiteral("3 Bilder nach"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 schon vorhanden"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Datensatz 5 („Fehlt?“)"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Bild „maus“ heißt jetzt „maus-2“"))) << r.err.toStdString();
}

TEST_F(PictureTransfer, APictureNameWithAFolderChangesNothing) {
    write(QStringLiteral("von/bilder/hund.wmf"), "hund");
    write(QStringLiteral("von/geheim.wmf"), "outside");
    const QString db = path(QStringLiteral("neu/db1.mdb"));
    toolstest::makeQuestionDb(db, QuestionTable::Rechtschreibung,
                              {row(QStringLiteral("Alt?"), QStringLiteral("alt"))});
    for (const char* bad : {"../geheim", "unter\\geheim", "unter/geheim", ".."}) {
        SCOPED_TRACE(bad);
        write(QStringLiteral("fragen.csv"), QByteArray("Frage;falsche Antwort;richtige Antwort;Bild\r\n"
                                                       "Hund?;a;b;hund\r\n"
                                                       "Böse?;a;b;") +
                                                bad + "\r\n");
        const Outcome r = runFragen(
            {QStringLiteral("--db"), db, QStringLiteral("--programmordner"), path(QStringLiteral("neu")),
             QStringLiteral("import"), QStringLiteral("rechtschreibung"), path(QStringLiteral("fragen.csv")),
             QStringLiteral("--replace"), QStringLiteral("--bilder"), path(QStringLiteral("von/bilder"))});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Datensatz 2 („Böse?“)"))) << r.err.toStdString();
        EXPECT_EQ(pictureNames(db), QStringList{"alt"});
        EXPECT_TRUE(files(QStringLiteral("neu/bilder")).isEmpty());
    }
    // A missing source folder is a failure before anything is read.
    const Outcome r = runFragen({QStringLiteral("--db"), db, QStringLiteral("--programmordner"),
                                 path(QStringLiteral("neu")), QStringLiteral("import"),
                                 QStringLiteral("rechtschreibung"), path(QStringLiteral("fragen.csv")),
                                 QStringLiteral("--bilder"), path(QStringLiteral("gibt-es-nicht"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(pictureNames(db), QStringList{"alt"});
}
