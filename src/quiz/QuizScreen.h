// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/Screens.h"
#include "quiz/QuizRound.h"
#include "quiz/QuizVariant.h"
#include "store/RecordCursor.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wortava {
class Label;
class PictureBox;
} // namespace wortava

namespace wortava::quiz {

// One quiz screen, made the spelling, grammar or tenses quiz by its variant.
class QuizScreen : public Screen {
    Q_OBJECT
public:
    QuizScreen(AppContext& context, const QuizVariant& variant);
    ~QuizScreen() override;

    // Opens the question table, then runs the round's load step. Throws LoadError when the
    // questions cannot be read.
    void load() override;

    const QuizVariant& variant() const { return variant_; }
    QuizRound& round() { return *round_; }
    store::RecordCursor& cursor() { return cursor_; }

    Label* lblTitel = nullptr;
    QLineEdit* questionBox = nullptr; // txtausgabe, Text1 or txtfrage
    QPushButton* cmdantwort[2] = {nullptr, nullptr};
    QPushButton* cmdback = nullptr;
    QLabel* lblauswertung = nullptr;
    PictureBox* Picture1 = nullptr; // spelling only
    QLabel* savingLine = nullptr;   // "Ergebnis wird gespeichert …" while another machine holds the file

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onAnswerClicked(std::int16_t index);
    void onBackClicked();
    // Puts the question and both answers into the window's description, which a screen reader
    // reads whenever the window becomes active: on opening and after each verdict box.
    void describeQuestion();
    // A safety net for the screens without failure handling of their own: a store error is told,
    // never allowed to end the program.
    template <typename F> void guarded(F&& step);

    const QuizVariant& variant_;
    store::RecordCursor cursor_;
    std::unique_ptr<QuizRound> round_;
    bool centred_ = false;
};

} // namespace wortava::quiz
