// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/Screens.h"
#include "quiz/QuizVariant.h"
#include "quiz/model/QuizModel.h"
#include "store/RecordCursor.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wortava {
class Label;
class PictureBox;
class RandomSource;
} // namespace wortava

namespace wortava::pictures {
class PictureSlot;
} // namespace wortava::pictures

namespace wortava::quiz {

// One quiz screen, made the spelling, grammar or tenses quiz by its variant.
class QuizScreen : public Screen {
    Q_OBJECT
public:
    QuizScreen(AppContext& context, const QuizVariant& variant);
    ~QuizScreen() override;

    // Opens the question table, then starts the round for the pupil named in the arguments.
    // Throws LoadError when the questions cannot be read.
    void load() override;

    const QuizVariant& variant() const { return variant_; }
    QuizModel& round() { return model_; }
    store::RecordCursor& cursor() { return model_.cursor(); }
    // True while a picture for the box is still being drawn.
    bool picturePending() const;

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
    // Does what the round asks for until it waits for the next click.
    void runRound();
    // Shows the round's state in the controls.
    void showRound();
    SaveOutcome saveRound();
    // A round the results file did not take goes to the pending file, off the window's thread.
    void keepUnsaved();
    void requestPicture(const PictureWanted& wanted);
    // Puts the question and both answers into the window's description, which a screen reader
    // reads whenever the window becomes active: on opening and after each verdict box.
    void describeQuestion();
    // A safety net for the screens without failure handling of their own: a store error is told,
    // never allowed to end the program.
    template <typename F> void guarded(F&& step);

    const QuizVariant& variant_;
    std::unique_ptr<RandomSource> random_;
    QuizModel model_;
    int shownRecords_ = 0;
    // The picture box's slot: the question's picture, else the placeholder, else nothing.
    std::unique_ptr<pictures::PictureSlot> picture_;
    bool centred_ = false;
};

} // namespace wortava::quiz
