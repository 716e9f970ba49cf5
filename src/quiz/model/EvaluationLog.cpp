// SPDX-License-Identifier: EUPL-1.2
#include "quiz/model/EvaluationLog.h"

#include "store/ResultsFormat.h"

namespace wortava::quiz {

namespace {
const QString kCrLf = QString::fromLatin1(store::results::kLineEnd);
const QString kSep = QString::fromLatin1(store::results::kSeparator);
} // namespace

QString EvaluationLog::header() {
    return QString::fromLatin1(store::results::kHeaderLine) + kCrLf;
}

QString EvaluationLog::answerLine(const std::optional<QString>& question,
                                  const std::optional<QString>& correct, const QString& given, bool right,
                                  std::int16_t number, bool blankBeforeWrongNumber) {
    const bool blank = right || blankBeforeWrongNumber;
    return kCrLf + question.value_or(QString()) + kSep + correct.value_or(QString()) + kSep + given +
           store::results::verdictTail(right) + (blank ? QStringLiteral(" ") : QString()) +
           QString::number(number);
}

void EvaluationLog::appendHeader() {
    text_ += header();
}

void EvaluationLog::appendAnswer(const std::optional<QString>& question,
                                 const std::optional<QString>& correct, const QString& given, bool right,
                                 std::int16_t number, bool blankBeforeWrongNumber) {
    text_ += answerLine(question, correct, given, right, number, blankBeforeWrongNumber);
}

} // namespace wortava::quiz
