// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "quiz/model/EvaluationLog.h"
#include "quiz/model/ResultsFile.h"
#include "quiz/model/RoundRules.h"
#include "store/RecordCursor.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace wortava::quiz {

// The position floor(r * n + 1) for a draw r in [0, 1), always within 1..n for n >= 1. The
// product is taken in double so that large n stay exact.
std::int32_t drawPosition(float r, std::int32_t n);

// Where a round's draws come from.
struct RoundDraws {
    std::function<void()> seedFromTimeOfDay;
    std::function<float()> next; // uniform in [0, 1)
};

// A picture the box is to show; the view asks for them in order, a later one replacing an earlier.
struct PictureWanted {
    QString path;
    bool placeholder = false;
};

// A message the pupil closes before the round goes on.
struct Prompt {
    QString text;
    bool yesNo = false; // "Ja"/"Nein" instead of "OK"
};

// How a round's save went.
struct SaveOutcome {
    bool stored = false;
    QString error;
    QString journalError;
    bool canKeepPending = false; // asked only when the round was not stored and may be kept
};

// Stores the round; may run on any thread. `onWait` runs on that thread when another machine holds
// the file's lock and the save begins to wait for it.
using SaveJob = std::function<SaveOutcome(const LockWaitStarted& onWait)>;

// The state and flow of one quiz round, without a widget: the counter, the log, the results path,
// the draw, the clamp, the placement and the end of the round. The view tells it which answer
// was clicked and how a prompt was closed; after each call it shows what the model says and does
// what next() asks for.
class QuizModel {
public:
    static constexpr std::int16_t kFirstQuestion = 1;
    static constexpr std::int16_t kEndQuestion = 20;

    enum class Next {
        Answer, // waits for a click
        Prompt, // show prompt(), then reply()
        Save,   // run saveJob() off the window's thread, then saved()
        Leave,  // the round is over: back to the menu
    };

    QuizModel(const RoundRules& rules, RoundDraws draws);

    // The folder that holds "bilder" and "auswertung"; set before open().
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    // How long the round's save waits for another PC's lock on the results file.
    void setResultsLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
    // Opens the question table read-only at its first record. Throws store::StoreError; the cursor
    // tells whether it opened (an empty table does).
    void open(const QString& databasePath);
    // The round's start, once the table is open.
    void start(const QString& learnerName);

    // The pupil clicked answer button 0 (left) or 1.
    void answer(int index);
    // The prompt was closed; `yes` for "Ja".
    void reply(bool yes);
    SaveJob saveJob() const;
    void saved(const SaveOutcome& outcome);
    Next next() const { return next_; }
    const Prompt& prompt() const { return prompt_; }

    // The round the results file did not take, as a step that keeps it in the pending file (which the
    // next stored round of this results file writes first), or an empty function. The screen runs
    // it when it closes or the program ends.
    std::function<void()> takeUnsaved();

    // What the view shows.
    const QString& caption() const { return caption_; }
    const QString& question() const { return question_; }
    // As shown: a caption that could not be updated keeps its old text and is judged as shown.
    const QString& answerCaption(int index) const { return shown_[index & 1]; }
    bool answersEnabled() const { return answersEnabled_; }
    const QString& logText() const { return log_.text(); }
    // Counts the records shown; a change means the question and both captions were shown anew.
    int shownRecords() const { return shownRecords_; }
    // The pictures asked for since the last call, oldest first.
    std::vector<PictureWanted> takePictures();
    QString placeholderPath() const;

    store::RecordCursor& cursor() { return cursor_; }
    const RoundRules& rules() const { return rules_; }
    // Shows the cursor's record after a move made past the round; a cursor left off the records is
    // put back first.
    void showCurrentRecord() { recordShown(); }

    std::int16_t QuestionCounter = 0;
    QString ResultsPath;
    QString PictureName;

private:
    enum class Stage { Idle, Verdict, Saving, Told, Again };

    void recordShown();
    void fillButtons();
    void clamp();
    QString answerText(const std::optional<QString>& value) const;
    void afterVerdict();
    void endRound();
    void askAgain();
    void loadQuestionPicture();
    void wantPlaceholder();
    void setCaption(const char* stem, int number);
    void ask(Stage stage, const QString& text, bool yesNo = false);
    // Runs one part of an answer: on the spelling screen a failure is the end of that answer's
    // work (the placeholder, the next number), elsewhere it reaches the view.
    template <typename F> void step(F&& part);

    RoundRules rules_;
    RoundDraws draws_;
    store::RecordCursor cursor_;
    EvaluationLog log_;
    QString programFolder_;
    std::chrono::milliseconds lockWait_{kResultsLockWaitMs};
    QString caption_;
    QString question_;
    QString shown_[2];
    bool answersEnabled_ = true;
    int shownRecords_ = 0;
    std::vector<PictureWanted> pictures_;
    Stage stage_ = Stage::Idle;
    Next next_ = Next::Answer;
    Prompt prompt_;
    QString given_;
    bool right_ = false;
    // The answers of the rounds not yet stored, for the journal.
    int unsavedRight_ = 0;
    int unsavedWrong_ = 0;
    bool toldUndated_ = false;
    // The rounds that failed to store, as they would have been written, and when the last ended.
    QString unsavedRounds_;
    int keptRight_ = 0;
    int keptWrong_ = 0;
    QDateTime unsavedAt_;
};

} // namespace wortava::quiz
