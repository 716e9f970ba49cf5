// SPDX-License-Identifier: EUPL-1.2
#include "quiz_fixture.h"

#include "platform/text/Cp1252.h"
#include "quiz/model/ResultsFile.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava;
using namespace wortava::quiz;
using quiztest::QuizFixture;
using testsupport::row;

namespace {

// The records of the worked example; the spelling screen with draws below 0.5 shows the wrong
// answer on the left button.
std::vector<testsupport::Row> exampleRows() {
    return {row("Wie heißt das Tier auf dem Bild?", "Schmeterling", "Schmetterling"),
            row("Welches Wort ist richtig geschrieben?", "Farrad", "Fahrrad"),
            row("Was siehst du auf dem Bild?", "Hunt", "Hund"),
            row("Wie schreibt man den Gegenstand?", "Lamppe", "Lampe")};
}

class ResultsFixture : public QuizFixture {
protected:
    // Plays one round: the record (1-based) asked after each answer and whether it is answered right.
    void playExampleRound(QuizScreen* quiz) {
        const auto goTo = [&](int record) {
            draws->push((record - 1) / 4.0f + 0.01f); // the draw of the next question
            draws->push(0.2f);                        // its placement: wrong answer left
        };
        const auto answer = [&](bool right, int next) {
            goTo(next);
            const bool wrongLeft = wrongAnswerLeft(quiz->variant().rules.placement, 0.2f);
            quiz->cmdantwort[right == wrongLeft ? 1 : 0]->click();
        };
        answer(true, 2);
        answer(false, 3);
        answer(true, 3);
        for (int i = 4; i <= 17; ++i)
            answer(true, 3);
        answer(true, 4);
        answer(false, 1);
    }

    static QByteArray expectedRound(bool header, bool grammar) {
        QByteArray text;
        if (header)
            text += "Frage: - Richtige Antwort: - gegebene Antwort:\r\n";
        const char* wrongNumber = grammar ? "Frage " : "Frage";
        text += "\r\nWie hei\xdf"
                "t das Tier auf dem Bild? - Schmetterling - Schmetterling -  RICHTIG  - Frage 1";
        text += QByteArray("\r\nWelches Wort ist richtig geschrieben? - Fahrrad - Farrad -  FALSCH  - ") +
                wrongNumber + "2";
        for (int i = 3; i <= 18; ++i)
            text +=
                "\r\nWas siehst du auf dem Bild? - Hund - Hund -  RICHTIG  - Frage " + QByteArray::number(i);
        text += QByteArray("\r\nWie schreibt man den Gegenstand? - Lampe - Lamppe -  FALSCH  - ") +
                wrongNumber + "19";
        return text + "\r\n";
    }
};

TEST_F(ResultsFixture, TheWorkedExampleComesOutByteForByteAndAReplayAddsABlockWithoutHeader) {
    testsupport::makeQuestionDb(workDir.path(), exampleRows(), exampleRows(), exampleRows());
    for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm}) {
        const bool grammar = id == ScreenId::Gramm;
        QuizScreen* quiz = openQuiz(id, QStringLiteral("Gast"));
        ASSERT_NE(quiz, nullptr);
        const QString file = resultsFile(grammar ? "Gast_Grammatik.txt" : "Gast_rechtschreibung.txt");
        EXPECT_EQ(quiz->round().ResultsPath, file);
        boxes.clear();
        playExampleRound(quiz);
        EXPECT_EQ(testsupport::readFile(file), expectedRound(true, grammar));
        EXPECT_TRUE(quiz->lblauswertung->text().isEmpty()) << "the log is emptied after the write";
        EXPECT_TRUE(quiz->lblauswertung->isHidden());

        // Yes (the scripted default) started a replay; it starts on record 1 again.
        playExampleRound(quiz);
        EXPECT_EQ(testsupport::readFile(file), expectedRound(true, grammar) + expectedRound(false, grammar));
        quiz->cmdback->click();
        menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
        ASSERT_NE(menu, nullptr);
    }
}

TEST_F(ResultsFixture, LeavingEarlyWritesNothingAndANewOpeningAppendsANewHeader) {
    testsupport::makeQuestionDb(workDir.path(), {}, {}, exampleRows());
    const QString file = resultsFile("Gast_zeitformen.txt");
    testsupport::writeFile(file, "earlier content\r\n");

    QuizScreen* quiz = openQuiz(ScreenId::Zeiten);
    ASSERT_NE(quiz, nullptr);
    for (int i = 0; i < 5; ++i)
        quiz->cmdantwort[0]->click();
    quiz->cmdback->click();
    EXPECT_EQ(testsupport::readFile(file), QByteArray("earlier content\r\n"));

    menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
    quiz = openQuiz(ScreenId::Zeiten);
    ASSERT_NE(quiz, nullptr);
    boxes.setNextAnswer(MessageAnswer::Ok); // verdicts come from the default
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    const QByteArray content = testsupport::readFile(file);
    EXPECT_TRUE(
        content.startsWith("earlier content\r\nFrage: - Richtige Antwort: - gegebene Antwort:\r\n\r\n"));
    EXPECT_TRUE(content.endsWith(" - Frage 19\r\n") || content.endsWith(" - Frage19\r\n"));
    EXPECT_EQ(content.count("\r\n"), 1 + 1 + 1 + 19);
}

TEST_F(ResultsFixture, GrammarAndTensesKeepTheLogWhenTheFileCannotBeWritten) {
    testsupport::makeQuestionDb(workDir.path(), exampleRows(), {}, exampleRows());
    for (ScreenId id : {ScreenId::Gramm, ScreenId::Zeiten}) {
        QDir(programDir.path()).removeRecursively();
        QDir().mkpath(programDir.path()); // no "auswertung" folder
        QuizScreen* quiz = openQuiz(id);
        ASSERT_NE(quiz, nullptr);
        boxes.clear();
        for (int i = 0; i < 19; ++i)
            quiz->cmdantwort[0]->click();
        ASSERT_GE(boxes.shown().size(), 2u);
        EXPECT_TRUE(boxes.texts().join('\n').contains(QStringLiteral("nicht gespeichert")));
        EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Der Test ist beendet. Willst du noch einmal?"));
        const QString kept = quiz->lblauswertung->text();
        EXPECT_TRUE(kept.startsWith(QStringLiteral("Frage: - Richtige Antwort:")));

        // The folder is back: the next round writes both rounds, as two blocks.
        QDir(programDir.path()).mkpath(QStringLiteral("auswertung"));
        for (int i = 0; i < 19; ++i)
            quiz->cmdantwort[0]->click();
        const QByteArray content = testsupport::readFile(quiz->round().ResultsPath);
        EXPECT_EQ(content.count("\r\n\r\n"), 2) << "one empty line before each round";
        EXPECT_EQ(content.count(" - Frage"), 38);
        EXPECT_EQ(content.count("Frage: - Richtige"), 1);
        quiz->cmdback->click();
        menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
    }
}

TEST(ResultsName, CleaningKeepsEverythingButForbiddenCharacters) {
    const struct {
        QString name;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("a\\b"), QStringLiteral("a_b")},
        {QStringLiteral("C:x"), QStringLiteral("C_x")},
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {QStringLiteral(".."), QStringLiteral("..")},
        {QStringLiteral(" "), QStringLiteral(" ")},
        {QStringLiteral(" Anna "), QStringLiteral(" Anna ")},
        {QStringLiteral("äöüß é €"), QStringLiteral("äöüß é €")},
        {QStringLiteral("*?\"<>|"), QStringLiteral("______")},
        {QStringLiteral("tab\there\nnl"), QStringLiteral("tab_here_nl")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanLearnerName(c.name), c.cleaned) << c.name.toStdString();
    EXPECT_EQ(
        resultsPath(QStringLiteral("/p"), QStringLiteral("C:\\x/../y"), QStringLiteral("_Grammatik.txt")),
        QStringLiteral("/p/auswertung/C__x_.._y_Grammatik.txt"));
}

TEST(ResultsFileWrite, AppendsWindows1252WithCrLfAndNeverTruncates) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.txt"));
    testsupport::writeFile(path, "alt\r\n");
    ASSERT_TRUE(appendToResultsFile(path, QStringLiteral("€„“…ß ä ☺")));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("alt\r\n\x80\x84\x93\x85\xdf \xe4 ?\r\n"));
    EXPECT_EQ(fromCp1252(toCp1252(QStringLiteral("€„“”…‚‘’–—™šœŸ"))), QStringLiteral("€„“”…‚‘’–—™šœŸ"));

    QString error;
    EXPECT_FALSE(
        appendToResultsFile(dir.filePath(QStringLiteral("missing/x.txt")), QStringLiteral("a"), &error));
    EXPECT_FALSE(error.isEmpty());
    const QString tooLong = dir.filePath(QString(300, QLatin1Char('n')) + QStringLiteral("_Grammatik.txt"));
    EXPECT_FALSE(appendToResultsFile(tooLong, QStringLiteral("a")));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("alt\r\n\x80\x84\x93\x85\xdf \xe4 ?\r\n"));
}

TEST(ResultsFileWrite, AnythingButARegularFileInItsPlaceIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("Anna_Grammatik.txt"));
    testsupport::writeFile(other, "Annas Runde\r\n");
    const QString path = dir.filePath(QStringLiteral("Gast_Grammatik.txt"));
    const QByteArray native = QFile::encodeName(path);
    const struct {
        const char* what;
        std::function<bool()> plant; // puts the thing at path; false when this machine cannot
        QString file;                // what to append to, path unless set
    } cases[] = {
        {"a link to another pupil's file", [&] { return QFile::link(other, path); }, {}},
        {"a dangling link", [&] { return QFile::link(dir.filePath(QStringLiteral("neu.txt")), path); }, {}},
        {"a hard link to another pupil's file",
         [&] { return ::link(QFile::encodeName(other).constData(), native.constData()) == 0; },
         {}},
        {"a FIFO nobody reads", [&] { return ::mkfifo(native.constData(), 0666) == 0; }, {}},
        {"a folder", [&] { return QDir().mkdir(path); }, {}},
        {"a device", [] { return QFile::exists(QStringLiteral("/dev/null")); }, QStringLiteral("/dev/null")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(native.constData());
        ::rmdir(native.constData());
        if (!c.plant()) {
            ADD_FAILURE() << "cannot set up";
            continue;
        }
        QString error;
        EXPECT_FALSE(appendToResultsFile(c.file.isEmpty() ? path : c.file, QStringLiteral("Runde"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("keine gewöhnliche Datei")) ||
                    error.contains(QStringLiteral("Verknüpfung")))
            << error.toStdString();
        EXPECT_EQ(testsupport::readFile(other), QByteArray("Annas Runde\r\n"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("neu.txt"))));
    }
}

TEST_F(ResultsFixture, AFifoInPlaceOfTheFileEndsTheRoundWithTheLogKept) {
    testsupport::makeQuestionDb(workDir.path(), exampleRows(), exampleRows(), {});
    ASSERT_EQ(::mkfifo(QFile::encodeName(resultsFile("Gast_Grammatik.txt")).constData(), 0666), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(resultsFile("Gast_rechtschreibung.txt")).constData(), 0666), 0);

    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    boxes.clear();
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    EXPECT_TRUE(boxes.texts().join('\n').contains(QStringLiteral("nicht gespeichert")));
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Der Test ist beendet. Willst du noch einmal?"));
    EXPECT_TRUE(quiz->lblauswertung->text().startsWith(QStringLiteral("Frage: - Richtige Antwort:")));
    quiz->cmdback->click();

    // The spelling screen takes its failure path: the round stays ended, no question is asked.
    menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
    quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    boxes.clear();
    for (int i = 0; i < 19; ++i)
        quiz->cmdantwort[0]->click();
    EXPECT_FALSE(quiz->cmdantwort[0]->isEnabled());
    EXPECT_FALSE(boxes.texts().join('\n').contains(QStringLiteral("noch einmal")));
    EXPECT_FALSE(quiz->lblauswertung->text().isEmpty());
}

TEST(ResultsName, AVeryLongNameIsShortenedToTheFolderLimitTheSameWayEachTime) {
    const QString suffix = QStringLiteral("_rechtschreibung.txt");
    const QString shortName = QStringLiteral("Anna");
    EXPECT_EQ(fitFileName(shortName, suffix, 255), shortName);
    const QString exact = QString(255 - suffix.size(), QLatin1Char('n'));
    EXPECT_EQ(fitFileName(exact, suffix, 255), exact) << "a name that just fits is kept";

    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"plain letters", QString(300, QLatin1Char('n'))},
        {"umlauts of two bytes", QString(200, QChar(u'ä'))},
        {"characters beyond the BMP", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(90)},
        {"one byte too long", exact + QLatin1Char('n')},
    };
    QStringList seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fitted = fitFileName(c.name, suffix, 255);
        EXPECT_LE(QFile::encodeName(fitted + suffix).size(), 255);
        EXPECT_GT(QFile::encodeName(fitted + suffix).size(), 240) << "no more is cut than needed";
        EXPECT_EQ(fitted, fitFileName(c.name, suffix, 255));
        EXPECT_TRUE(c.name.startsWith(fitted.left(fitted.lastIndexOf(QLatin1Char('~')))));
        EXPECT_FALSE(fitted.toUtf8().contains("\xEF\xBF\xBD")) << "no character is split";
        seen << fitted;
    }
    EXPECT_NE(fitFileName(exact + QStringLiteral("aaaaa"), suffix, 255),
              fitFileName(exact + QStringLiteral("bbbbb"), suffix, 255))
        << "long names with the same beginning keep apart";

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("auswertung"));
    const QString path = resultsPath(dir.path(), QString(300, QChar(u'ö')), suffix);
    ASSERT_TRUE(appendToResultsFile(path, QStringLiteral("Runde")));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("Runde\r\n"));
}

TEST(ResultsFileWrite, AFullDiskLeavesNoTornBlock) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    QString error;
    EXPECT_FALSE(appendToResultsFile(QStringLiteral("/dev/full"), QString(5000, QLatin1Char('x')), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
