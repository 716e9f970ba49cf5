// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Questions.h"

#include <QString>
#include <QStringList>
#include <memory>

class QLineEdit;
class QPushButton;

namespace wortava {

// How much of a question and its answers the quiz shows: measured on controls made as the quiz screens
// make theirs (font, size, frame), never shown.
class QuizTextFit {
public:
    // The quiz's boxes in twips, as the quiz screens lay them out; a test holds them against the quiz.
    static constexpr int kQuestionWidthTwips = 2895;       // spelling and grammar
    static constexpr int kTensesQuestionWidthTwips = 3375; // tenses
    static constexpr int kQuestionHeightTwips = 525;
    static constexpr int kAnswerWidthTwips = 2055;
    static constexpr int kAnswerHeightTwips = 495;

    QuizTextFit();
    ~QuizTextFit();
    QuizTextFit(const QuizTextFit&) = delete;
    QuizTextFit& operator=(const QuizTextFit&) = delete;

    // Characters of `question` the quiz's box for `table` shows from its start.
    int visibleQuestionCharacters(store::QuestionTable table, const QString& question) const;
    // Whether an answer's caption fits its quiz button in the smallest size, broken into lines.
    bool answerFits(const QString& answer) const;
    // One line for each text that does not fit, the question first; empty when all fit.
    QStringList hints(store::QuestionTable table, const QString& question, const QString& wrong,
                      const QString& right) const;

private:
    std::unique_ptr<QLineEdit> question_;
    std::unique_ptr<QPushButton> answer_;
};

} // namespace wortava
