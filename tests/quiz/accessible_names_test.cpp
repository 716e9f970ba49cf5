// SPDX-License-Identifier: EUPL-1.2
#include "quiz_fixture.h"

#include "platform/Controls.h"

#include <QAccessible>

using namespace wortava;
using namespace wortava::quiz;

namespace {

QAccessibleInterface* reader(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// What a screen reader finds on a quiz screen, read through Qt's accessibility interfaces.
using AccessibleNames = quiztest::QuizFixture;

TEST_F(AccessibleNames, QuizScreensReadAnswersByTheirTextPicturesNeutrallyAndNeverTheLog) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("G?", "das", "die")},
                                {testsupport::row("R?", "Hunt", "Hund", "hund")},
                                {testsupport::row("Z?", "gehte", "ging")});
    for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm, ScreenId::Zeiten}) {
        draws->push(0.2f);
        QuizScreen* quiz = openQuiz(id);
        ASSERT_NE(quiz, nullptr);
        QAccessibleInterface* window = reader(quiz);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), quiz->windowTitle());
        for (QPushButton* answer : quiz->cmdantwort) {
            EXPECT_EQ(reader(answer)->role(), QAccessible::Button);
            EXPECT_EQ(reader(answer)->text(QAccessible::Name), answer->text());
            EXPECT_FALSE(answer->text().isEmpty());
        }
        EXPECT_EQ(reader(quiz->findChild<QLineEdit*>())->text(QAccessible::Name), QStringLiteral("Frage"));
        if (quiz->Picture1) {
            EXPECT_EQ(reader(quiz->Picture1)->role(), QAccessible::Graphic);
            EXPECT_EQ(reader(quiz->Picture1)->text(QAccessible::Name), QStringLiteral("Bild zur Frage"))
                << "the file name is the word to be spelt";
        }

        // The log holds the header by now; no node of the window may give it away.
        ASSERT_FALSE(quiz->lblauswertung->text().isEmpty());
        std::vector<QAccessibleInterface*> pending{window};
        while (!pending.empty()) {
            QAccessibleInterface* node = pending.back();
            pending.pop_back();
            for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                EXPECT_FALSE(node->text(t).contains(QStringLiteral("Richtige Antwort:")))
                    << node->object()->objectName().toStdString();
            for (int i = 0; i < node->childCount(); ++i)
                pending.push_back(node->child(i));
        }
        quiz->cmdback->click();
        menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
        ASSERT_NE(menu, nullptr);
    }
}

// A screen reader reads the active window's description when a quiz opens and after each verdict
// box: it carries the question and both answers in their places.
TEST_F(AccessibleNames, TheWindowCarriesEachNewQuestionWithBothAnswers) {
    testsupport::makeQuestionDb(
        workDir.path(), {testsupport::row("G1?", "das", "die"), testsupport::row("G2?", "dem", "den")},
        {testsupport::row("R1?", "Hunt", "Hund", "hund"), testsupport::row("R2?", "Tase", "Tasse", "tasse")},
        {testsupport::row("Z1?", "gehte", "ging"), testsupport::row("Z2?", "laufte", "lief")});
    struct Case {
        ScreenId id;
        QString first, second;
    };
    const Case cases[] = {
        {ScreenId::Rechtschr, QStringLiteral("R1? Antworten: Hunt oder Hund"),
         QStringLiteral("R2? Antworten: Tasse oder Tase")},
        {ScreenId::Gramm, QStringLiteral("G1? Antworten: das oder die"),
         QStringLiteral("G2? Antworten: den oder dem")},
        {ScreenId::Zeiten, QStringLiteral("Z1? Antworten: gehte oder ging"),
         QStringLiteral("Z2? Antworten: lief oder laufte")},
    };
    for (const Case& c : cases) {
        // Placement draws put the wrong answer left, then right; the question draw takes record 2.
        const bool lowWrongLeft = c.id == ScreenId::Rechtschr;
        draws->push(lowWrongLeft ? 0.2f : 0.7f);
        draws->push(0.9f);
        draws->push(lowWrongLeft ? 0.7f : 0.2f);
        QuizScreen* quiz = openQuiz(c.id);
        ASSERT_NE(quiz, nullptr);
        EXPECT_EQ(reader(quiz)->text(QAccessible::Description), c.first);
        quiz->cmdantwort[0]->click();
        EXPECT_EQ(reader(quiz)->text(QAccessible::Description), c.second);
        EXPECT_EQ(reader(quiz)->text(QAccessible::Name), quiz->windowTitle());
        quiz->cmdback->click();
        menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
        ASSERT_NE(menu, nullptr);
    }
}

// Answers that sound alike are told apart by their letters; the caption stays the word.
TEST_F(AccessibleNames, SpellingAnswersSpellTheirLetters) {
    testsupport::makeQuestionDb(workDir.path(), {testsupport::row("G?", "das", "die")},
                                {testsupport::row("R?", "Tee-Ha  mit", "Straße", "hund")},
                                {testsupport::row("Z?", "gehte", "ging")});
    draws->push(0.2f);
    QuizScreen* quiz = openQuiz(ScreenId::Rechtschr);
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(quiz->cmdantwort[0]->text(), QStringLiteral("Tee-Ha  mit"));
    EXPECT_EQ(reader(quiz->cmdantwort[0])->text(QAccessible::Name), QStringLiteral("Tee-Ha  mit"));
    EXPECT_EQ(reader(quiz->cmdantwort[0])->text(QAccessible::Description),
              QStringLiteral("T, e, e, -, H, a, Leerzeichen, m, i, t"));
    EXPECT_EQ(reader(quiz->cmdantwort[1])->text(QAccessible::Description),
              QStringLiteral("S, t, r, a, ß, e"));

    quiz->cmdback->click();
    menu = static_cast<quiztest::FakeMenu*>(context.screens.find(ScreenId::Menu));
    draws->push(0.2f);
    QuizScreen* grammar = openQuiz(ScreenId::Gramm);
    ASSERT_NE(grammar, nullptr);
    for (QPushButton* answer : grammar->cmdantwort)
        EXPECT_TRUE(reader(answer)->text(QAccessible::Description).isEmpty()) << "only spelling is spelled";
}

} // namespace
