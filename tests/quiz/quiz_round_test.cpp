// SPDX-License-Identifier: EUPL-1.2
#include "quiz_fixture.h"

#include "store/RecordCursor.h"

#include <QTest>
#include <cmath>

using namespace wortava;
using namespace wortava::quiz;
using quiztest::QuizFixture;
using testsupport::row;

namespace {

std::vector<testsupport::Row> threeRows() {
    return {row("Frage A", "falschA", "richtigA", "a"), row("Frage B", "falschB", "richtigB", "b"),
            row("Frage C", "falschC", "richtigC", "c")};
}

struct VariantCase {
    ScreenId id;
    const char* load;
    const char* answer;
    const char* replay;
};

class EveryVariant : public QuizFixture, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(EveryVariant, AFullRoundWithReplayAndBack) {
    const VariantCase v = GetParam();
    testsupport::makeQuestionDb(workDir.path(), threeRows(), threeRows(), threeRows());
    QuizScreen* quiz = openQuiz(v.id);
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr) << "the menu closes after the quiz opened";
    EXPECT_EQ(quiz->windowTitle(), QString::fromUtf8(v.load) + " Frage 1");
    EXPECT_EQ(quiz->round().QuestionCounter, 1);
    EXPECT_EQ(quiz->questionBox->text(), QStringLiteral("Frage A"))
        << "the first question is the first record";
    EXPECT_TRUE(quiz->questionBox->isReadOnly());

    // Always the left button; the draws (all 0) keep the cursor on record 1.
    for (int answer = 1; answer <= 19; ++answer) {
        ASSERT_TRUE(quiz->cmdantwort[0]->isEnabled()) << answer;
        boxes.setNextAnswer(MessageAnswer::Ok);
        if (answer == 19)
            boxes.setNextAnswer(MessageAnswer::Yes);
        quiz->cmdantwort[0]->click();
        if (answer < 19) {
            EXPECT_EQ(quiz->windowTitle(),
                      QString::fromUtf8(v.answer) + " Frage " + QString::number(answer + 1));
        }
    }
    ASSERT_EQ(boxes.shown().size(), 20u);
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Der Test ist beendet. Willst du noch einmal?"));
    EXPECT_EQ(boxes.shown().back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes.shown().back().caption, QStringLiteral("Wortava"));
    // Yes: a new round on the same screen.
    EXPECT_EQ(quiz->windowTitle(), QString::fromUtf8(v.replay) + " Frage 1");
    EXPECT_EQ(quiz->round().QuestionCounter, 1);
    EXPECT_TRUE(quiz->cmdantwort[0]->isEnabled() && quiz->cmdantwort[1]->isEnabled());

    quiz->cmdantwort[1]->click();
    EXPECT_EQ(quiz->windowTitle(), QString::fromUtf8(v.answer) + " Frage 2");
    quiz->cmdback->click();
    EXPECT_NE(context.screens.find(ScreenId::Menu), nullptr);
    EXPECT_EQ(context.screens.find(v.id), nullptr);
}

// 200 characters from "Anfang<tag>" to "ENDE", far wider than any question box.
QString longQuestion(char tag) {
    QString q = QStringLiteral("Anfang%1").arg(QLatin1Char(tag));
    while (q.size() < 195)
        q += QStringLiteral(" lang");
    return q.left(195) + QStringLiteral(" ENDE");
}

TEST_P(EveryVariant, ALongQuestionShowsItsBeginningAtLoadAndAfterEveryAnswer) {
    std::vector<testsupport::Row> rows = threeRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].frage = longQuestion(static_cast<char>('A' + i));
    testsupport::makeQuestionDb(workDir.path(), rows, rows, rows);
    QuizScreen* quiz = openQuiz(GetParam().id);
    ASSERT_NE(quiz, nullptr);
    ASSERT_EQ(quiz->questionBox->text().size(), 200);
    const auto expectShowsBeginning = [&](char tag, const char* when) {
        const QString shown = testsupport::visibleText(quiz->questionBox);
        EXPECT_EQ(quiz->questionBox->text(), longQuestion(tag)) << when;
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Anfang%1 lang").arg(QLatin1Char(tag))))
            << when << ": shows \"" << shown.toStdString() << '"';
        EXPECT_FALSE(shown.contains(QStringLiteral("ENDE"))) << when;
    };
    expectShowsBeginning('A', "at load");
    // Each answer draws the next record, then the placement of its answers.
    const std::pair<float, char> answers[] = {{0.5f, 'B'}, {0.9f, 'C'}, {0.9f, 'C'}, {0.0f, 'A'}};
    for (const auto& [draw, tag] : answers) {
        draws->push(draw);
        draws->push(0.1f);
        boxes.setNextAnswer(MessageAnswer::Ok);
        quiz->cmdantwort[0]->click();
        expectShowsBeginning(tag, "after an answer");
    }
}

// Where a button's caption leaves ink: the pixels that differ from the same button without a
// caption, as the rectangle they span.
QRect inkOf(QPushButton* button) {
    const QString caption = button->text();
    const QImage withCaption = button->grab().toImage();
    button->setText(QString());
    const QImage bare = button->grab().toImage();
    button->setText(caption);
    QRect ink;
    for (int y = 0; y < withCaption.height(); ++y)
        for (int x = 0; x < withCaption.width(); ++x)
            if (std::abs(qGray(withCaption.pixel(x, y)) - qGray(bare.pixel(x, y))) > 60)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_P(EveryVariant, ALongAnswerWrapsOntoFurtherLinesOfItsButton) {
    struct Case {
        const char* answer;
        int lines; // 0: more than the button holds
    };
    const Case cases[] = {
        {"Hund", 1},
        {"der kleine Hund mit dem gelben Halsband", 2}, // 40 characters
        {"ein sehr langer Antworttext, der auch auf drei oder vier Zeilen nicht mehr ganz in den "
         "Knopf passt und unten abgeschnitten wird",
         0},
    };
    std::vector<testsupport::Row> rows;
    for (const Case& c : cases)
        rows.push_back(testsupport::row("Frage", c.answer, c.answer));
    testsupport::makeQuestionDb(workDir.path(), rows, rows, rows);
    QuizScreen* quiz = openQuiz(GetParam().id);
    ASSERT_NE(quiz, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i > 0) {
            draws->push((static_cast<float>(i) + 0.5f) / static_cast<float>(std::size(cases)));
            draws->push(0.1f);
            boxes.setNextAnswer(MessageAnswer::Ok);
            quiz->cmdantwort[0]->click();
        }
        QPushButton* button = quiz->cmdantwort[0];
        ASSERT_EQ(button->text(), QString::fromUtf8(cases[i].answer));
        const QRect ink = inkOf(button);
        const QRect face = button->rect();
        const int lineHeight = button->fontMetrics().height();
        SCOPED_TRACE(cases[i].answer);
        // Inside the face and centred across it; a one-line caption wider than the button would
        // fill it from edge to edge.
        EXPECT_TRUE(face.adjusted(2, 1, -2, -1).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_LE(std::abs(ink.center().x() - face.center().x()), 2);
        if (cases[i].lines == 1) {
            EXPECT_LE(ink.height(), lineHeight);
            EXPECT_LE(std::abs(ink.center().y() - face.center().y()), 3);
        } else if (cases[i].lines == 2) {
            EXPECT_GT(ink.height(), lineHeight);
            EXPECT_LE(ink.height(), 2 * lineHeight);
            EXPECT_LE(std::abs(ink.center().y() - face.center().y()), 3);
        } else {
            // The first lines show from the top, and what does not fit is cut at the bottom.
            EXPECT_LT(ink.top(), face.top() + lineHeight / 2);
            EXPECT_GE(ink.bottom(), face.bottom() - lineHeight / 2);
        }
    }
}

// Spelling and grammar have no minimise box, so a window manager that minimises them anyway is
// undone; the sizable tenses screen keeps its box.
TEST_P(EveryVariant, MinimisedByTheWindowManagerOnlyTheTensesScreenStaysMinimised) {
    testsupport::makeQuestionDb(workDir.path(), threeRows(), threeRows(), threeRows());
    QuizScreen* quiz = openQuiz(GetParam().id);
    ASSERT_NE(quiz, nullptr);
    quiz->showMinimized();
    QTest::qWait(20);
    EXPECT_EQ(quiz->isMinimized(), GetParam().id == ScreenId::Zeiten);
    EXPECT_TRUE(quiz->isVisible());
}

TEST_P(EveryVariant, NineteenAnswersThenTheButtonsStayDisabledAfterNo) {
    const VariantCase v = GetParam();
    testsupport::makeQuestionDb(workDir.path(), threeRows(), threeRows(), threeRows());
    QuizScreen* quiz = openQuiz(v.id);
    ASSERT_NE(quiz, nullptr);
    // Capture the state the round is in when the play-again question is asked.
    for (int answer = 1; answer <= 18; ++answer)
        quiz->cmdantwort[1]->click();
    EXPECT_EQ(quiz->round().QuestionCounter, 19);
    boxes.setNextAnswer(MessageAnswer::Ok);
    boxes.setNextAnswer(MessageAnswer::No);
    quiz->cmdantwort[1]->click();
    EXPECT_EQ(quiz->windowTitle(), QString::fromUtf8(v.answer) + " Frage 20");
    EXPECT_FALSE(quiz->cmdantwort[0]->isEnabled());
    EXPECT_FALSE(quiz->cmdantwort[1]->isEnabled());
    EXPECT_NE(context.screens.find(ScreenId::Menu), nullptr) << "No returns to the menu";
}

INSTANTIATE_TEST_SUITE_P(
    Quiz, EveryVariant,
    ::testing::Values(VariantCase{ScreenId::Rechtschr, "Rechtschreibung", "Rechtschreibung",
                                  "Rechtschreibung"},
                      VariantCase{ScreenId::Gramm, "Grammatik", "Grammatik", "Grammatik"},
                      VariantCase{ScreenId::Zeiten, "Zeitformen", "Zeiten", "Zeitenformen"}),
    [](const auto& instance) { return std::string(quiztest::variantFor(instance.param.id).screenName); });

struct PlacementCase {
    ScreenId id;
    float r;
    bool wrongLeft;
};

class Placement : public QuizFixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, TheDrawPutsTheAnswersOnTheButtons) {
    const PlacementCase c = GetParam();
    testsupport::makeQuestionDb(workDir.path(), threeRows(), threeRows(), threeRows());
    draws->push(c.r);
    QuizScreen* quiz = openQuiz(c.id);
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(quiz->cmdantwort[0]->text(),
              c.wrongLeft ? QStringLiteral("falschA") : QStringLiteral("richtigA"));
    EXPECT_EQ(quiz->cmdantwort[1]->text(),
              c.wrongLeft ? QStringLiteral("richtigA") : QStringLiteral("falschA"));
}

INSTANTIATE_TEST_SUITE_P(
    Quiz, Placement,
    ::testing::Values(
        PlacementCase{ScreenId::Rechtschr, 0.3f, true}, PlacementCase{ScreenId::Rechtschr, 0.5f, true},
        PlacementCase{ScreenId::Rechtschr, 0.7f, false}, PlacementCase{ScreenId::Gramm, 0.3f, false},
        PlacementCase{ScreenId::Gramm, 0.5f, true}, PlacementCase{ScreenId::Gramm, 0.7f, true},
        PlacementCase{ScreenId::Zeiten, 0.3f, false}, PlacementCase{ScreenId::Zeiten, 0.5f, true},
        PlacementCase{ScreenId::Zeiten, std::nextafter(0.5f, 0.0f), false}));

TEST_F(QuizFixture, JudgingIsExactAndTheDrawPicksTheNextRecord) {
    testsupport::makeQuestionDb(
        workDir.path(), {row("Groß?", "Haus", "haus"), row("gleich", "x", "x"), row("dritte", "w", "r")});
    draws->push(0.2f); // first notification: correct answer left on the grammar screen
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    ASSERT_EQ(quiz->cmdantwort[0]->text(), QStringLiteral("haus"));
    draws->push(0.5f);            // floor(0.5 * 3 + 1) = 2
    quiz->cmdantwort[1]->click(); // "Haus": differs only in case, so wrong
    EXPECT_EQ(boxes.shown().back().text,
              QStringLiteral("Das war leider nicht richtig. Du schaffst das beim nächsten Mal."));
    EXPECT_EQ(quiz->questionBox->text(), QStringLiteral("gleich"));
    quiz->cmdantwort[1]->click(); // both answers equal: right either way
    EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Richtig!"));
    EXPECT_EQ(boxes.shown().back().caption, QStringLiteral("Wortava"));
}

TEST_F(QuizFixture, GrammarAndTensesRefuseToOpenWithoutQuestionsAndTheMenuStays) {
    testsupport::makeQuestionDb(workDir.path());
    for (ScreenId id : {ScreenId::Gramm, ScreenId::Zeiten}) {
        boxes.clear();
        EXPECT_EQ(openQuiz(id), nullptr);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("keine Fragen")));
        EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    }
    QFile::remove(QDir(workDir.path()).filePath("db1.mdb"));
    for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm}) {
        boxes.clear();
        EXPECT_EQ(openQuiz(id), nullptr);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("db1.mdb")));
        EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    }
    EXPECT_FALSE(QFile::exists(QDir(workDir.path()).filePath("db1.mdb")))
        << "a missing database is not created";
}

TEST_F(QuizFixture, ADatabaseThatIsAFolderIsCalledAFolder) {
    ASSERT_TRUE(QDir(workDir.path()).mkdir("db1.mdb"));
    for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm, ScreenId::Zeiten}) {
        boxes.clear();
        EXPECT_EQ(openQuiz(id), nullptr);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral(
            "Für die Lehrkraft: „db1.mdb“ im Arbeitsordner ist ein Ordner und keine Fragendatenbank.")));
        EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    }
}

TEST_F(QuizFixture, NullAnswersOnTheGrammarScreenNeverCrash) {
    testsupport::makeQuestionDb(workDir.path(),
                                {testsupport::Row{std::nullopt, std::nullopt, std::nullopt, {}, {}}});
    QuizScreen* quiz = openQuiz(ScreenId::Gramm);
    ASSERT_NE(quiz, nullptr);
    EXPECT_TRUE(quiz->cmdantwort[0]->text().isEmpty());
    quiz->cmdantwort[0]->click();
    EXPECT_EQ(boxes.shown().back().text,
              QStringLiteral("Das war leider nicht richtig. Du schaffst das beim nächsten Mal."))
        << "a null correct answer equals nothing";
}

TEST(Draw, StaysWithinOneToN) {
    const float belowOne = std::nextafter(1.0f, 0.0f);
    EXPECT_EQ(drawPosition(0.0f, 1), 1);
    EXPECT_EQ(drawPosition(belowOne, 1), 1);
    EXPECT_EQ(drawPosition(belowOne, 3), 3);
    EXPECT_EQ(drawPosition(0.5f, 3), 2);
    EXPECT_EQ(drawPosition(belowOne, 1'000'000), 1'000'000);
    EXPECT_EQ(drawPosition(belowOne, 16'777'216), 16'777'216);
    EXPECT_EQ(drawPosition(belowOne, 2'147'483'647), 2'147'483'520);
    EXPECT_EQ(drawPosition(std::nextafter(0.0f, 1.0f), 2'147'483'647), 1);
    ClockRandomSource random;
    random.seedFromTimeOfDay();
    for (int i = 0; i < 100000; ++i) {
        const float r = random.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

} // namespace
