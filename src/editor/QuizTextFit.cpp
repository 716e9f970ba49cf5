// SPDX-License-Identifier: EUPL-1.2
#include "editor/QuizTextFit.h"

#include "platform/CaptionFit.h"

#include "platform/Controls.h"
#include "platform/Twips.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace wortava {

namespace {
// QLineEdit keeps this much room between its frame and its text on either side.
constexpr int kLineEditMargin = 2;
} // namespace

QuizTextFit::QuizTextFit()
    : question_(makeTextBox(nullptr, QStringLiteral("quizfrage"), QRect()))
    , answer_(makeButton(nullptr, QStringLiteral("quizantwort"), QString(),
                         twipsRect(0, 0, kAnswerWidthTwips, kAnswerHeightTwips))) {}

QuizTextFit::~QuizTextFit() = default;

int QuizTextFit::visibleQuestionCharacters(store::QuestionTable table, const QString& question) const {
    const int widthTwips =
        table == store::QuestionTable::Zeiten ? kTensesQuestionWidthTwips : kQuestionWidthTwips;
    const int frame = question_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, question_.get());
    const int room = twipsToPixels(widthTwips) - 2 * frame - 2 * kLineEditMargin;
    const QFontMetrics metrics(question_->font());
    // The longest start that fits: advances only grow with the length.
    int low = 0;
    int high = static_cast<int>(question.size());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(question.left(middle)) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

bool QuizTextFit::answerFits(const QString& answer) const {
    QStyleOptionButton option;
    option.initFrom(answer_.get());
    option.rect = answer_->rect();
    const QRect area =
        answer_->style()->subElementRect(QStyle::SE_PushButtonContents, &option, answer_.get());
    // The rule the answer buttons draw by: smaller down to a floor, then broken inside a long word.
    return captionFitsAtFloor(answer, answer_->font(), QSizeF(area.size()));
}

QStringList QuizTextFit::hints(store::QuestionTable table, const QString& question, const QString& wrong,
                               const QString& right) const {
    QStringList out;
    const int visible = visibleQuestionCharacters(table, question);
    if (visible < question.size())
        out << QStringLiteral("Frage ist für das Quiz zu lang: etwa %1 von %2 Zeichen sichtbar.")
                   .arg(visible)
                   .arg(question.size());
    const std::pair<const QString&, QString> answers[] = {{wrong, QStringLiteral("Falsche Antwort")},
                                                          {right, QStringLiteral("Richtige Antwort")}};
    for (const auto& [text, label] : answers)
        if (!answerFits(text))
            out << QStringLiteral("%1 ist für den Knopf im Quiz zu lang, auch in der kleinsten Schrift.")
                       .arg(label);
    return out;
}

} // namespace wortava
