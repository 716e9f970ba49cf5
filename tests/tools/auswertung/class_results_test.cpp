// SPDX-License-Identifier: EUPL-1.2
#include "ClassResults.h"
#include "Reports.h"
#include "testsupport.h"
#include "tools_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace wortava;
using namespace wortava::auswertung;
using store::QuestionTable;
using toolstest::Played;

namespace {

Played generic(int n, bool right) {
    const QString q = QStringLiteral("Frage %1").arg(n);
    return {q, QStringLiteral("A %1").arg(n),
            right ? QStringLiteral("A %1").arg(n) : QStringLiteral("B %1").arg(n)};
}

const PupilTopic* row(const ClassResults& r, const QString& pupil, QuestionTable t) {
    for (const PupilTopic& p : r.pupils)
        if (p.pupil == pupil && p.table == t)
            return &p;
    return nullptr;
}

QString csvLine(const QByteArray& csv, const QString& startsWith) {
    for (const QString& line : QString::fromUtf8(csv).split(QStringLiteral("\r\n")))
        if (line.startsWith(startsWith))
            return line;
    return {};
}

// A class folder written by the quiz's own results code.
class ClassFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("auswertung")));
        folder = QDir(program.path()).filePath(QStringLiteral("auswertung"));

        // Anna, spelling: opening with 15 of 19 right, replay with 10 of 19 right.
        QList<Played> first, replay;
        for (int n = 1; n <= 19; ++n) {
            first.append(generic(n, n != 2 && n != 4 && n != 6 && n != 8));
            replay.append(generic(n, n <= 10));
        }
        annaSpelling = toolstest::playRound(program.path(), QStringLiteral("Anna"),
                                            QuestionTable::Rechtschreibung, true, first);
        toolstest::playRound(program.path(), QStringLiteral("Anna"), QuestionTable::Rechtschreibung, false,
                             replay);

        // Anna, grammar: one wrong answer, written "Frage 7" with its blank.
        QList<Played> grammar;
        for (int n = 1; n <= 19; ++n)
            grammar.append(generic(100 + n, n != 7));
        toolstest::playRound(program.path(), QStringLiteral("Anna"), QuestionTable::Grammatik, true, grammar);

        // Ben, spelling: the Fahrrad question missed 9 times of 10.
        QList<Played> ben;
        const QString which = QStringLiteral("Welches Wort ist richtig geschrieben?");
        for (int n = 1; n <= 10; ++n)
            ben.append({which, QStringLiteral("Fahrrad"),
                        n <= 9 ? QStringLiteral("Farrad") : QStringLiteral("Fahrrad")});
        for (int n = 11; n <= 19; ++n)
            ben.append(generic(n, n <= 14));
        toolstest::playRound(program.path(), QStringLiteral("Ben"), QuestionTable::Rechtschreibung, true,
                             ben);

        // A name that looks like a formula, and texts with " - ", "<" and "&" in them.
        QList<Played> tenses = {
            {QStringLiteral("Was passt: er geht - er ging?"), QStringLiteral("ging"), QStringLiteral("ging")},
            {QStringLiteral("Was passt: er geht - er ging?"), QStringLiteral("ging"), QStringLiteral("gang")},
            {QStringLiteral("<script>alert(1)</script> & Co"), QStringLiteral("<b>"), QStringLiteral("<i>")},
        };
        toolstest::playRound(program.path(), QStringLiteral("=1+1"), QuestionTable::Zeiten, true, tenses);

        // Neither results files nor readable ones: ignored, and none of them may block the run.
        testsupport::writeFile(QDir(folder).filePath(QStringLiteral("notizen.txt")), "x");
        testsupport::writeFile(QDir(folder).filePath(QStringLiteral("Leer_zeitformen.txt")), "");
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Ordner_Grammatik.txt")));
        ASSERT_EQ(
            ::mkfifo(
                QFile::encodeName(QDir(folder).filePath(QStringLiteral("Rohr_Grammatik.txt"))).constData(),
                0644),
            0);

        QFile f(annaSpelling);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        changed = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
        ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    }

    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> out;
        for (const QFileInfo& info :
             QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
            QByteArray state = info.lastModified().toString(Qt::ISODateWithMs).toUtf8();
            if (info.fileName() != QLatin1String("Rohr_Grammatik.txt") && info.isFile())
                state += QCryptographicHash::hash(testsupport::readFile(info.absoluteFilePath()),
                                                  QCryptographicHash::Sha256);
            out.insert(info.fileName(), state);
        }
        return out;
    }

    QTemporaryDir program;
    QString folder;
    QString annaSpelling;
    QDateTime changed;
};

} // namespace

TEST_F(ClassFolder, CountsRoundsAndAnswersPerPupilAndTopic) {
    const auto before = snapshot();
    const ClassResults r = readResultsFolder(folder, nullptr);
    EXPECT_EQ(snapshot(), before) << "results files must stay untouched";

    EXPECT_EQ(r.filesRead, 5);
    EXPECT_EQ(r.pupils.size(), 5);
    for (const FileIssue& i : r.issues)
        ADD_FAILURE() << i.file.toStdString() << ":" << i.issue.line << " " << i.issue.reason.toStdString();

    const PupilTopic* anna = row(r, QStringLiteral("Anna"), QuestionTable::Rechtschreibung);
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->rounds, 2);
    EXPECT_EQ(anna->answers, 38);
    EXPECT_EQ(anna->right, 25);
    EXPECT_EQ(anna->wrong(), 13);
    EXPECT_EQ(anna->lastRoundAnswers, 19);
    EXPECT_EQ(anna->lastRoundRight, 10);
    EXPECT_EQ(anna->lastChange, changed);

    const PupilTopic* grammar = row(r, QStringLiteral("Anna"), QuestionTable::Grammatik);
    ASSERT_TRUE(grammar);
    EXPECT_EQ(grammar->right, 18);
    const PupilTopic* ben = row(r, QStringLiteral("Ben"), QuestionTable::Rechtschreibung);
    ASSERT_TRUE(ben);
    EXPECT_EQ(ben->right, 5);
    EXPECT_EQ(ben->rounds, 1);

    // The tenses file's wrong line is settled by its right answer to the same question.
    const PupilTopic* tenses = row(r, QStringLiteral("=1+1"), QuestionTable::Zeiten);
    ASSERT_TRUE(tenses);
    EXPECT_EQ(tenses->answers, 3);
    const PupilTopic* empty = row(r, QStringLiteral("Leer"), QuestionTable::Zeiten);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->rounds, 0);
    EXPECT_FALSE(row(r, QStringLiteral("Rohr"), QuestionTable::Grammatik));

    // Pupils in alphabetical order, topics in the menu's order.
    EXPECT_LT(anna, grammar);
    EXPECT_LT(grammar, ben);
    EXPECT_LT(ben, empty);
}

TEST_F(ClassFolder, QuestionsThatMisleadComeFirst) {
    const ClassResults r = readResultsFolder(folder, nullptr);
    ASSERT_FALSE(r.questions.isEmpty());
    const QuestionTally& top = r.questions.front();
    EXPECT_EQ(top.question, QStringLiteral("Welches Wort ist richtig geschrieben?"));
    EXPECT_EQ(top.asked, 10);
    EXPECT_EQ(top.wrong, 9);
    int count = 0;
    EXPECT_EQ(top.mostCommonWrong(&count), QStringLiteral("Farrad"));
    EXPECT_EQ(count, 9);
    // Missed once in one try ranks below missed 9 in 10, and never-missed questions come last.
    for (qsizetype i = 1; i < r.questions.size(); ++i)
        EXPECT_GE(r.questions[i - 1].misleadScore(), r.questions[i].misleadScore());
    EXPECT_EQ(r.questions.back().wrong, 0);
}

TEST_F(ClassFolder, ClassCsvOpensInAGermanSpreadsheet) {
    const QByteArray csv = classCsv(readResultsFolder(folder, nullptr));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Schüler;Thema;Runden;Antworten;richtig;falsch;Anteil richtig (%);"
                                       "Anteil richtig letzte Runde (%);letzte Änderung\r\n")));
    EXPECT_EQ(csvLine(csv, QStringLiteral("\"Anna\";Rechtschreibung")),
              QStringLiteral("\"Anna\";Rechtschreibung;2;38;25;13;65,8;52,6;05.03.2026 14:07"));
    // A name that begins like a formula is kept as text.
    EXPECT_TRUE(csvLine(csv, QStringLiteral("\"'=1+1\";Zeitformen;1;3;1;2;33,3;33,3;")).size() > 0);
    // No rounds: the shares stay empty rather than 0 %.
    EXPECT_TRUE(csvLine(csv, QStringLiteral("\"Leer\";Zeitformen;0;0;0;0;;;")).size() > 0);

    const QString questions = QString::fromUtf8(questionsCsv(readResultsFolder(folder, nullptr)).mid(3));
    const QStringList lines = questions.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral(
                            "Rechtschreibung;\"Welches Wort ist richtig geschrieben?\";\"Fahrrad\";10;9;90,0;"
                            "\"Farrad\";9"));
}

TEST_F(ClassFolder, ReportEscapesEveryText) {
    const QString html =
        QString::fromUtf8(reportHtml(readResultsFolder(folder, nullptr),
                                     QStringLiteral("/schule/<auswertung>"), QDateTime::currentDateTime()));
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co")));
    EXPECT_TRUE(html.contains(QStringLiteral("/schule/&lt;auswertung&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<svg")));
    EXPECT_FALSE(html.contains(QStringLiteral("src=")));
    EXPECT_FALSE(html.contains(QStringLiteral("href=")));
}

TEST_F(ClassFolder, DatabaseSplitsWhatTheLinesAloneCannot) {
    // A wrong answer to a question with " - " that nobody answered right: only the database knows.
    const QString q = QStringLiteral("Setze ein: Ich - du - er?");
    toolstest::playRound(program.path(), QStringLiteral("Cem"), QuestionTable::Grammatik, true,
                         {{q, QStringLiteral("bin - bist - ist"), QStringLiteral("bin - bis - ist")}});
    ClassResults r = readResultsFolder(folder, nullptr);
    ASSERT_EQ(r.issues.size(), 1);
    EXPECT_EQ(r.issues[0].file, QStringLiteral("Cem_Grammatik.txt"));
    EXPECT_EQ(r.issues[0].issue.line, 3);
    EXPECT_EQ(row(r, QStringLiteral("Cem"), QuestionTable::Grammatik)->answers, 0);

    const QString dbPath = QDir(program.path()).filePath(QStringLiteral("db1.mdb"));
    toolstest::makeQuestionDb(
        dbPath, QuestionTable::Grammatik,
        {{q, QStringLiteral("bin - bis - ist"), QStringLiteral("bin - bist - ist"), {}, {}}});
    const QByteArray dbBefore = testsupport::readFile(dbPath);
    const auto catalogs = loadCatalogs(dbPath);
    r = readResultsFolder(folder, &catalogs);
    EXPECT_TRUE(r.issues.isEmpty());
    const PupilTopic* cem = row(r, QStringLiteral("Cem"), QuestionTable::Grammatik);
    ASSERT_TRUE(cem);
    EXPECT_EQ(cem->answers, 1);
    EXPECT_EQ(cem->right, 0);
    EXPECT_EQ(testsupport::readFile(dbPath), dbBefore);
}

TEST(ClassResults, MissingOrEmptyFolderGivesNoRows) {
    QTemporaryDir dir;
    EXPECT_TRUE(readResultsFolder(dir.path(), nullptr).pupils.isEmpty());
    const ClassResults none = readResultsFolder(QDir(dir.path()).filePath(QStringLiteral("fehlt")), nullptr);
    EXPECT_EQ(none.filesRead, 0);
    const QString html = QString::fromUtf8(reportHtml(none, dir.path(), QDateTime::currentDateTime()));
    EXPECT_TRUE(html.contains(QStringLiteral("Keine Ergebnisdateien gefunden")));
}
