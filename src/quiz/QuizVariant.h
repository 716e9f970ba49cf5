// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/Screens.h"
#include "platform/SystemColors.h"
#include "quiz/model/QuizModel.h"
#include "store/AnswerPlacement.h"
#include "store/Questions.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

namespace wortava::quiz {

using store::Placement;
using store::wrongAnswerLeft;
enum class WindowKind { FixedCentred, SizableDefault };
enum class Focusable { Back, Question, Answer0, Answer1, Picture };

// Everything that makes a quiz screen the spelling, grammar or tenses quiz.
struct QuizVariant {
    ScreenId screen;
    const char* screenName; // the form's name, also the window's object name
    RoundRules rules;
    const char* questionBox; // the question box's object name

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
