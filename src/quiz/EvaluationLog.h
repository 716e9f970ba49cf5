// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QLabel;

namespace wortava::quiz {

// The running text of a round's answers. It lives in the quiz screen's hidden label
// "lblauswertung", as the results file takes it over at the end of a round.
class EvaluationLog {
public:
    explicit EvaluationLog(QLabel* label)
        : label_(label) {}

    static QString header();
    // One answer line, beginning with CR LF. `blankBeforeWrongNumber` is the screen's rule for
    // wrong answers ("Frage 7" or "Frage7"); right answers always carry the blank.
    static QString answerLine(const std::optional<QString>& question, const std::optional<QString>& correct,
                              const QString& given, bool right, std::int16_t number,
                              bool blankBeforeWrongNumber);

    void appendHeader();
    void appendAnswer(const std::optional<QString>& question, const std::optional<QString>& correct,
                      const QString& given, bool right, std::int16_t number, bool blankBeforeWrongNumber);
    QString text() const;
    void setText(const QString& text);
    void clear() { setText(QString()); }

private:
    QLabel* label_;
};

} // namespace wortava::quiz
