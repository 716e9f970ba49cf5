// SPDX-License-Identifier: EUPL-1.2
#include "quiz/QuizVariant.h"

namespace wortava::quiz {

const QuizVariant kSpelling{
    .screen = ScreenId::Rechtschr,
    .screenName = "frmRechtschr",
    .rules = roundRules(store::QuestionTable::Rechtschreibung),
    .questionBox = "txtausgabe",
    .title = "Rechtschreibung",
    .clientWidth = 10485,
    .clientHeight = 8160,
    .window = WindowKind::FixedCentred,
    .background = systemColor(SystemColor::InfoBackground),
    .questionRect = QRect(2160, 1440, 2895, 525),
    .logRect = QRect(6240, 4080, 3975, 3495),
    .answerButtonColor = std::nullopt,
    .backButtonColor = std::nullopt,
    .tabOrder = {Focusable::Back, Focusable::Question, Focusable::Answer0, Focusable::Answer1,
                 Focusable::Picture},
    .tabCount = 5,
};

const QuizVariant kGrammar{
    .screen = ScreenId::Gramm,
    .screenName = "frmGramm",
    .rules = roundRules(store::QuestionTable::Grammatik),
    .questionBox = "Text1",
    .title = "Grammatik",
    .clientWidth = 10515,
    .clientHeight = 8190,
    .window = WindowKind::FixedCentred,
    .background = systemColor(SystemColor::Background),
    .questionRect = QRect(2160, 1440, 2895, 525),
    .logRect = QRect(5520, 3240, 3975, 3495),
    .answerButtonColor = systemColor(SystemColor::InactiveCaptionText),
    .backButtonColor = systemColor(SystemColor::InactiveCaptionText),
    .tabOrder = {Focusable::Back, Focusable::Answer0, Focusable::Answer1, Focusable::Question},
    .tabCount = 4,
};

const QuizVariant kTenses{
    .screen = ScreenId::Zeiten,
    .screenName = "frmZeiten",
    .rules = roundRules(store::QuestionTable::Zeiten),
    .questionBox = "txtfrage",
    .title = "Zeitformen",
    .clientWidth = 10485,
    .clientHeight = 8160,
    .window = WindowKind::SizableDefault,
    .background = QColor(255, 192, 128),
    .questionRect = QRect(2160, 1440, 3375, 495),
    .logRect = QRect(7320, 2640, 2055, 2055),
    .answerButtonColor = std::nullopt,
    .backButtonColor = systemColor(SystemColor::InactiveCaptionText),
    .tabOrder = {Focusable::Question, Focusable::Answer0, Focusable::Answer1, Focusable::Back},
    .tabCount = 4,
};

} // namespace wortava::quiz
