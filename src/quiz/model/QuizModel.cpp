// SPDX-License-Identifier: EUPL-1.2
#include "quiz/model/QuizModel.h"

#include "platform/pictures/PictureLookup.h"
#include "store/StoreError.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace wortava::quiz {

namespace {

using store::RecordCursor;

const QString kRight = QStringLiteral("Richtig!");
const QString kWrong = QStringLiteral("Das war leider nicht richtig. Du schaffst das beim nächsten Mal.");
const QString kAgain = QStringLiteral("Der Test ist beendet. Willst du noch einmal?");
const QString kNotSavedKept = QStringLiteral(
    "Deine Ergebnisse konnten leider nicht gespeichert werden. Das Programm hebt sie für dich auf "
    "und speichert sie mit, sobald du diese Übung wieder bis zum Ende spielst und das Speichern "
    "dann klappt.\n"
    "Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.");
const QString kNotSavedLost =
    QStringLiteral("Deine Ergebnisse konnten leider nicht gespeichert werden. Wenn du jetzt noch eine Runde "
                   "spielst, versucht das Programm es danach noch einmal. Wenn du aufhörst, gehen sie leider "
                   "verloren.\n"
                   "Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.");
const QString kUndated = QStringLiteral("Deine Ergebnisse sind gespeichert, aber ohne Datum: Das Rundenbuch "
                                        "konnte nicht geschrieben werden.\n"
                                        "Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.");

// Thrown where a picture step fails; only the spelling round raises and catches it.
struct PictureFailure : std::exception {};

} // namespace

std::int32_t drawPosition(float r, std::int32_t n) {
    const double position = std::floor(static_cast<double>(r) * static_cast<double>(n) + 1.0);
    return static_cast<std::int32_t>(std::clamp(position, 1.0, static_cast<double>(std::max(n, 1))));
}

QuizModel::QuizModel(const RoundRules& rules, RoundDraws draws)
    : rules_(rules)
    , draws_(std::move(draws)) {}

void QuizModel::setCaption(const char* stem, int number) {
    caption_ = QString::fromUtf8(stem) + QStringLiteral(" Frage ") + QString::number(number);
}

void QuizModel::ask(Stage stage, const QString& text, bool yesNo) {
    stage_ = stage;
    next_ = Next::Prompt;
    prompt_ = Prompt{text, yesNo};
}

template <typename F> void QuizModel::step(F&& part) {
    try {
        part();
    } catch (...) {
        stage_ = Stage::Idle;
        next_ = Next::Answer;
        if (!rules_.hasPictures)
            throw;
        // The answer's work stops here; the round goes on with the next number, and once it has
        // ended (also by a save that failed) it stays ended: buttons disabled, the log kept.
        wantPlaceholder();
        ++QuestionCounter;
        if (QuestionCounter == kEndQuestion)
            endRound();
    }
}

void QuizModel::open(const QString& databasePath) {
    cursor_.open(databasePath, store::OpenMode::ReadOnly, rules_.table);
    recordShown();
}

void QuizModel::start(const QString& learnerName) {
    ResultsPath = resultsPath(programFolder_, learnerName, QString::fromLatin1(rules_.resultsSuffix));
    draws_.seedFromTimeOfDay();
    if (rules_.hasPictures) {
        try {
            loadQuestionPicture();
        } catch (...) {
            wantPlaceholder();
        }
    }
    QuestionCounter = kFirstQuestion;
    setCaption(rules_.loadStem, QuestionCounter);
    log_.appendHeader();
}

// Every move of the cursor shows its record: the question, then both answers in a new draw.
void QuizModel::recordShown() {
    question_ = cursor_.hasCurrent() ? cursor_.fields(store::ColFrage).value_or(QString()) : QString();
    ++shownRecords_;
    if (!rules_.hasPictures) {
        fillButtons();
        return;
    }
    try {
        fillButtons();
    } catch (...) {
        wantPlaceholder();
    }
}

void QuizModel::clamp() {
    const auto target = [&] {
        return rules_.clampTarget == ClampTarget::LastRecord ? cursor_.recordCount() : 1;
    };
    const auto test = [&](std::int32_t offEnd) {
        if (cursor_.absolutePosition() == offEnd) {
            cursor_.setAbsolutePosition(target());
            recordShown();
        }
    };
    if (rules_.clampOrder == ClampOrder::AfterLastFirst) {
        test(RecordCursor::kAfterLast);
        test(RecordCursor::kBeforeFirst);
    } else {
        test(RecordCursor::kBeforeFirst);
        test(RecordCursor::kAfterLast);
    }
}

QString QuizModel::answerText(const std::optional<QString>& value) const {
    // A null answer cannot become a caption: on the spelling screen that is a failure of the
    // record's step; the other screens show an empty button rather than stop.
    if (!value && rules_.hasPictures)
        throw store::StoreError(QStringLiteral("Die Antwort fehlt."));
    return value.value_or(QString());
}

void QuizModel::fillButtons() {
    clamp();
    const float r = draws_.next();
    // One caption after the other: when the second fails, the first already shows its new text.
    if (store::wrongAnswerLeft(rules_.placement, r)) {
        shown_[0] = answerText(cursor_.fields(store::ColFalsch));
        shown_[1] = answerText(cursor_.fields(store::ColRichtig));
    } else {
        shown_[0] = answerText(cursor_.fields(store::ColRichtig));
        shown_[1] = answerText(cursor_.fields(store::ColFalsch));
    }
}

void QuizModel::answer(int index) {
    if (next_ != Next::Answer || !answersEnabled_ || index < 0 || index > 1)
        return;
    setCaption(rules_.answerStem, QuestionCounter + 1);
    step([&] {
        given_ = shown_[index];
        const std::optional<QString> correct = cursor_.fields(store::ColRichtig);
        right_ = correct.has_value() && given_ == *correct;
        ask(Stage::Verdict, right_ ? kRight : kWrong);
    });
}

void QuizModel::reply(bool yes) {
    if (next_ != Next::Prompt)
        return;
    const Stage stage = stage_;
    stage_ = Stage::Idle;
    next_ = Next::Answer;
    if (stage == Stage::Verdict) {
        step([&] { afterVerdict(); });
    } else if (stage == Stage::Told) {
        askAgain();
    } else if (yes) {
        QuestionCounter = kFirstQuestion;
        setCaption(rules_.replayStem, QuestionCounter);
        answersEnabled_ = true;
    } else {
        next_ = Next::Leave;
    }
}

void QuizModel::afterVerdict() {
    log_.appendAnswer(cursor_.fields(store::ColFrage), cursor_.fields(store::ColRichtig), given_, right_,
                      QuestionCounter, rules_.blankBeforeWrongNumber);
    ++(right_ ? unsavedRight_ : unsavedWrong_);

    const float r = draws_.next();
    const std::int32_t n = cursor_.recordCount();
    if (n < 1)
        throw store::StoreError(QStringLiteral("Die Tabelle enthält keine Fragen."));
    cursor_.setAbsolutePosition(drawPosition(r, n));
    recordShown();

    if (rules_.hasPictures)
        loadQuestionPicture();

    ++QuestionCounter;
    if (QuestionCounter == kEndQuestion)
        endRound();
}

void QuizModel::endRound() {
    answersEnabled_ = false;
    stage_ = Stage::Saving;
    next_ = Next::Save;
}

SaveJob QuizModel::saveJob() const {
    return [path = ResultsPath, text = log_.text(), counts = RoundCounts{unsavedRight_, unsavedWrong_},
            mayKeep = !rules_.hasPictures,
            lockWaitMs = static_cast<int>(lockWait_.count())](const LockWaitStarted& onWait) {
        SaveOutcome outcome;
        outcome.stored =
            appendRound(path, text, counts, &outcome.error, &outcome.journalError, onWait, lockWaitMs);
        if (!outcome.stored && mayKeep)
            outcome.canKeepPending = canKeepPending(path);
        return outcome;
    };
}

void QuizModel::saved(const SaveOutcome& outcome) {
    if (stage_ != Stage::Saving)
        return;
    stage_ = Stage::Idle;
    next_ = Next::Answer;
    step([&] {
        if (outcome.stored) {
            log_.clear();
            unsavedRight_ = unsavedWrong_ = 0;
            unsavedRounds_.clear();
            // Once per opening: the next rounds would only say it again.
            if (!outcome.journalError.isEmpty() && !toldUndated_) {
                toldUndated_ = true;
                ask(Stage::Told, kUndated);
                return;
            }
        } else if (rules_.hasPictures) {
            throw store::StoreError(outcome.error);
        } else {
            // Keep the round and write it with the next one; the CR LF this write would have ended
            // with keeps the two blocks apart in the file. Left before then, it goes to the pending
            // file.
            unsavedRounds_ = log_.text();
            keptRight_ = unsavedRight_;
            keptWrong_ = unsavedWrong_;
            unsavedAt_ = journalTime();
            log_.setText(log_.text() + QStringLiteral("\r\n"));
            ask(Stage::Told, outcome.canKeepPending ? kNotSavedKept : kNotSavedLost);
            return;
        }
        askAgain();
    });
}

void QuizModel::askAgain() {
    ask(Stage::Again, kAgain, true);
}

std::function<void()> QuizModel::takeUnsaved() {
    if (unsavedRounds_.isEmpty())
        return {};
    // The answers of an unfinished round are left out, as they always are.
    std::function<void()> keep = [path = ResultsPath, text = unsavedRounds_,
                                  counts = RoundCounts{keptRight_, keptWrong_},
                                  at = unsavedAt_] { keepPending(path, text, counts, at); };
    unsavedRounds_.clear();
    return keep;
}

void QuizModel::loadQuestionPicture() {
    const std::optional<QString> name = cursor_.fields(store::ColBild);
    if (!name)
        throw PictureFailure();
    PictureName = *name;
    if (!pictures::isPlainPictureName(PictureName))
        throw PictureFailure();
    pictures_.push_back(
        {pictures::findQuestionPicture(QDir(programFolder_).filePath(QStringLiteral("bilder")), PictureName)
             .path,
         false});
}

QString QuizModel::placeholderPath() const {
    return QDir(programFolder_).filePath(QStringLiteral("bilder/unbenannt.bmp"));
}

void QuizModel::wantPlaceholder() {
    pictures_.push_back({placeholderPath(), true});
}

std::vector<PictureWanted> QuizModel::takePictures() {
    return std::exchange(pictures_, {});
}

} // namespace wortava::quiz
