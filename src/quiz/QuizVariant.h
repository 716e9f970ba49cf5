// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/Screens.h"
#include "platform/SystemColors.h"
#include "store/AnswerPlacement.h"
#include "store/Questions.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

namespace wortava::quiz {

using store::Placement;
using store::wrongAnswerLeft;
enum class ClampTarget { LastRecord, FirstRecord };
enum class ClampOrder { AfterLastFirst, BeforeFirstFirst };
enum class WindowKind { FixedCentred, SizableDefault };
enum class Focusable { Back, Question, Answer0, Answer1, Picture };

// Everything that makes a quiz screen the spelling, grammar or tenses quiz.
struct QuizVariant {
    ScreenId screen;
    const char* screenName; // the form's name, also the window's object name
    store::QuestionTable table;
    // The caption's word before the question number: at opening, after an answer, at a new round.
    const char* loadStem;
    const char* answerStem;
    const char* replayStem;
    Placement placement; // store::placementOf(table): the worksheets place answers alike
    // Where the cursor goes when a move leaves it off the table's ends, and which end is tested first.
    ClampTarget clampTarget;
    ClampOrder clampOrder;
    const char* questionBox; // the question box's object name
    bool hasPictures;
    const char* resultsSuffix;   // appended to the pupil's name to form the results file's name
    bool blankBeforeWrongNumber; // in the log line of a wrong answer

    // Layout, in twips.
    const char* title;
    int clientWidth, clientHeight;
    WindowKind window;
    QColor background;
    QRect questionRect;
    QRect logRect;
    std::optional<QColor> answerButtonColor;
    std::optional<QColor> backButtonColor;
    Focusable tabOrder[5];
    int tabCount;
};

extern const QuizVariant kSpelling;
extern const QuizVariant kGrammar;
extern const QuizVariant kTenses;

} // namespace wortava::quiz
