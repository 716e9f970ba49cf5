// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "quiz/EvaluationLog.h"
#include "quiz/QuizVariant.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace wortava {
class AppContext;
class PictureBox;
class PictureRequest;
class RandomSource;
namespace store {
class RecordCursor;
}
} // namespace wortava

namespace wortava::quiz {

// What the round works on: the screen's controls and its cursor.
struct QuizControls {
    AppContext* context = nullptr; // the window's
    QWidget* window = nullptr;
    QPushButton* answers[2] = {nullptr, nullptr};
    QPushButton* back = nullptr;
    QLabel* log = nullptr;
    QLabel* saving = nullptr;      // shown while the results file's lock is awaited
    PictureBox* picture = nullptr; // spelling only
    store::RecordCursor* cursor = nullptr;
};

// The state and flow of one open quiz screen.
class QuizRound {
public:
    static constexpr std::int16_t kFirstQuestion = 1;
    static constexpr std::int16_t kEndQuestion = 20;

    QuizRound(const QuizVariant& variant, QuizControls controls, std::unique_ptr<RandomSource> random);
    ~QuizRound();

    // The folder that holds "bilder" and "auswertung"; set before the cursor first moves.
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    void OnLoad(const QString& learnerName);
    void OnRecordMoved();
    void OnAnswer(std::int16_t index);
    void OnBack();
    // The screen closes or the program ends: a round the results file did not take goes to the
    // pending file, which the next stored round of this results file writes first.
    void keepUnsaved();

    std::int16_t QuestionCounter = 0;
    QString ResultsPath;
    QString PictureName;

    const QuizVariant& variant() const { return variant_; }
    EvaluationLog& log() { return log_; }
    // True while a picture for the box is still being drawn.
    bool picturePending() const;

private:
    void fillButtons();
    void clamp();
    void answerSteps(std::int16_t index);
    void endRound();
    bool storeRound(QString* error, QString* journalError);
    void loadQuestionPicture();
    void showPlaceholder();
    enum class PictureKind { Question, Placeholder };
    void requestPicture(const QString& path, PictureKind kind);
    void setCaption(const char* stem, int number);
    QString answerText(const std::optional<QString>& value) const;

    const QuizVariant& variant_;
    QuizControls c_;
    std::unique_ptr<RandomSource> random_;
    EvaluationLog log_;
    QString programFolder_;
    // The answers of the rounds not yet stored, for the journal.
    int unsavedRight_ = 0;
    int unsavedWrong_ = 0;
    bool toldUndated_ = false;
    // The rounds that failed to store, as they would have been written, and when the last ended.
    QString unsavedRounds_;
    int keptRight_ = 0;
    int keptWrong_ = 0;
    QDateTime unsavedAt_;
    // The one picture the box waits for; a newer request or the placeholder replaces it.
    std::unique_ptr<PictureRequest> picture_;
};

} // namespace wortava::quiz
