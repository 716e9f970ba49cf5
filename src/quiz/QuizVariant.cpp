#include "quiz/QuizVariant.h"

namespace wortava::quiz {

const QuizVariant kSpelling{
    ScreenId::Rechtschr,
    "frmRechtschr",
    "Adodc1",
    store::QuestionTable::Rechtschreibung,
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb;Persist Security Info=False",
    "Rechtschreibung",
    "Rechtschreibung",
    "Rechtschreibung",
    Placement::LowDrawWrongLeft,
    ClampTarget::LastRecord,
    ClampOrder::AfterLastFirst,
    "txtausgabe",
    true,
    "_rechtschreibung.txt",
    false,
    "Rechtschreibung",
    10485,
    8160,
    WindowKind::FixedCentred,
    systemColor(SystemColor::InfoBackground),
    QRect(2160, 1440, 2895, 525),
    QRect(6240, 4080, 3975, 3495),
    std::nullopt,
    std::nullopt,
    {Focusable::Back, Focusable::Question, Focusable::Answer0, Focusable::Answer1, Focusable::Picture},
    5,
};

const QuizVariant kGrammar{
    ScreenId::Gramm,
    "frmGramm",
    "Adodc2",
    store::QuestionTable::Grammatik,
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb;Mode=ReadWrite;Persist Security Info=False",
    "Grammatik",
    "Grammatik",
    "Grammatik",
    Placement::LowDrawCorrectLeft,
    ClampTarget::FirstRecord,
    ClampOrder::AfterLastFirst,
    "Text1",
    false,
    "_Grammatik.txt",
    true,
    "Grammatik",
    10515,
    8190,
    WindowKind::FixedCentred,
    systemColor(SystemColor::Background),
    QRect(2160, 1440, 2895, 525),
    QRect(5520, 3240, 3975, 3495),
    systemColor(SystemColor::InactiveCaptionText),
    systemColor(SystemColor::InactiveCaptionText),
    {Focusable::Back, Focusable::Answer0, Focusable::Answer1, Focusable::Question},
    4,
};

const QuizVariant kTenses{
    ScreenId::Zeiten,
    "frmZeiten",
    "Adodc1",
    store::QuestionTable::Zeiten,
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb;Persist Security Info=False",
    "Zeitformen",
    "Zeiten",
    "Zeitenformen",
    Placement::LowDrawCorrectLeft,
    ClampTarget::LastRecord,
    ClampOrder::BeforeFirstFirst,
    "txtfrage",
    false,
    "_zeitformen.txt",
    false,
    "Zeitformen",
    10485,
    8160,
    WindowKind::SizableDefault,
    QColor(255, 192, 128),
    QRect(2160, 1440, 3375, 495),
    QRect(7320, 2640, 2055, 2055),
    std::nullopt,
    systemColor(SystemColor::InactiveCaptionText),
    {Focusable::Question, Focusable::Answer0, Focusable::Answer1, Focusable::Back},
    4,
};

bool wrongAnswerLeft(Placement placement, float r) {
    if (placement == Placement::LowDrawWrongLeft)
        return r <= 0.5f;
    return !(r < 0.5f);
}

} // namespace wortava::quiz
