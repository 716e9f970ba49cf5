// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace wortava::quiz {

// The running text of a round's answers, as the results file takes it over at the end of a round.
class EvaluationLog {
public:
    static QString header();
    // One answer line, beginning with CR LF. `blankBeforeWrongNumber` is the screen's rule for
    // wrong answers ("Frage 7" or "Frage7"); right answers always carry the blank.
    static QString answerLine(const std::optional<QString>& question, const std::optional<QString>& correct,
                              const QString& given, bool right, std::int16_t number,
                              bool blankBeforeWrongNumber);

    void appendHeader();
    void appendAnswer(const std::optional<QString>& question, const std::optional<QString>& correct,
                      const QString& given, bool right, std::int16_t number, bool blankBeforeWrongNumber);
    const QString& text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    void clear() { text_.clear(); }

private:
    QString text_;
};

} // namespace wortava::quiz
