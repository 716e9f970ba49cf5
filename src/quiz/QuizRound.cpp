// SPDX-License-Identifier: EUPL-1.2
#include "quiz/QuizRound.h"

#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/MessageBoxes.h"
#include "platform/Screens.h"
#include "platform/random/RandomSource.h"
#include "platform/wmf/PictureLookup.h"
#include "platform/wmf/PictureRequest.h"
#include "quiz/ResultsFile.h"
#include "store/RecordCursor.h"
#include "store/StoreError.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <exception>
#include <thread>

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

// Thrown where a picture step fails; only the spelling screen raises and catches it.
struct PictureFailure : std::exception {};

} // namespace

QuizRound::QuizRound(const QuizVariant& variant, QuizControls controls, std::unique_ptr<RandomSource> random)
    : variant_(variant)
    , c_(controls)
    , random_(std::move(random))
    , log_(controls.log) {}

QuizRound::~QuizRound() {
    keepUnsaved();
}

void QuizRound::keepUnsaved() {
    if (unsavedRounds_.isEmpty())
        return;
    // Nothing can be shown any more: the window is going. The answers of an unfinished round
    // are left out, as they always are.
    keepPending(ResultsPath, unsavedRounds_, RoundCounts{keptRight_, keptWrong_}, unsavedAt_);
    unsavedRounds_.clear();
}

bool QuizRound::picturePending() const {
    return picture_ && !picture_->isOver();
}

void QuizRound::setCaption(const char* stem, int number) {
    c_.window->setWindowTitle(QString::fromUtf8(stem) + QStringLiteral(" Frage ") + QString::number(number));
}

void QuizRound::OnLoad(const QString& learnerName) {
    ResultsPath = resultsPath(programFolder_, learnerName, QString::fromLatin1(variant_.resultsSuffix));
    random_->seedFromTimeOfDay();
    if (variant_.hasPictures) {
        try {
            loadQuestionPicture();
        } catch (...) {
            showPlaceholder();
        }
    }
    QuestionCounter = kFirstQuestion;
    setCaption(variant_.loadStem, QuestionCounter);
    log_.appendHeader();
}

void QuizRound::clamp() {
    RecordCursor& cur = *c_.cursor;
    const auto target = [&] {
        return variant_.clampTarget == ClampTarget::LastRecord ? cur.recordCount() : 1;
    };
    const auto test = [&](std::int32_t offEnd) {
        if (cur.absolutePosition() == offEnd)
            cur.setAbsolutePosition(target());
    };
    if (variant_.clampOrder == ClampOrder::AfterLastFirst) {
        test(RecordCursor::kAfterLast);
        test(RecordCursor::kBeforeFirst);
    } else {
        test(RecordCursor::kBeforeFirst);
        test(RecordCursor::kAfterLast);
    }
}

QString QuizRound::answerText(const std::optional<QString>& value) const {
    // A null answer cannot become a caption: on the spelling screen that is a failure of the
    // notification; the other screens show an empty button rather than stop.
    if (!value && variant_.hasPictures)
        throw store::StoreError(QStringLiteral("Die Antwort fehlt."));
    return value.value_or(QString());
}

void QuizRound::fillButtons() {
    clamp();
    const float r = random_->next();
    RecordCursor& cur = *c_.cursor;
    if (wrongAnswerLeft(variant_.placement, r)) {
        c_.answers[0]->setText(answerText(cur.fields(store::ColFalsch)));
        c_.answers[1]->setText(answerText(cur.fields(store::ColRichtig)));
    } else {
        c_.answers[0]->setText(answerText(cur.fields(store::ColRichtig)));
        c_.answers[1]->setText(answerText(cur.fields(store::ColFalsch)));
    }
}

void QuizRound::OnRecordMoved() {
    if (!variant_.hasPictures) {
        fillButtons();
        return;
    }
    try {
        fillButtons();
    } catch (...) {
        showPlaceholder();
    }
}

void QuizRound::OnAnswer(std::int16_t index) {
    setCaption(variant_.answerStem, QuestionCounter + 1);
    if (!variant_.hasPictures) {
        answerSteps(index);
        return;
    }
    try {
        answerSteps(index);
    } catch (...) {
        showPlaceholder();
        ++QuestionCounter;
        if (QuestionCounter == kEndQuestion) {
            try {
                endRound();
            } catch (...) {
                // The round stays ended: buttons disabled, the log kept, only the way back left.
                showPlaceholder();
                ++QuestionCounter;
            }
        }
    }
}

void QuizRound::answerSteps(std::int16_t index) {
    RecordCursor& cur = *c_.cursor;
    const QString given = c_.answers[index]->text();
    const std::optional<QString> correct = cur.fields(store::ColRichtig);
    const bool right = correct.has_value() && given == *correct;

    c_.context->messageBoxes().show(c_.window, right ? kRight : kWrong, QString(), MessageButtons::Ok);

    log_.appendAnswer(cur.fields(store::ColFrage), cur.fields(store::ColRichtig), given, right,
                      QuestionCounter, variant_.blankBeforeWrongNumber);
    ++(right ? unsavedRight_ : unsavedWrong_);

    const float r = random_->next();
    const std::int32_t n = cur.recordCount();
    if (n < 1)
        throw store::StoreError(QStringLiteral("Die Tabelle enthält keine Fragen."));
    cur.setAbsolutePosition(drawPosition(r, n));

    if (variant_.hasPictures)
        loadQuestionPicture();

    ++QuestionCounter;
    if (QuestionCounter == kEndQuestion)
        endRound();
}

void QuizRound::endRound() {
    c_.answers[0]->setEnabled(false);
    c_.answers[1]->setEnabled(false);

    QString error;
    QString journalError;
    if (storeRound(&error, &journalError)) {
        log_.clear();
        unsavedRight_ = unsavedWrong_ = 0;
        unsavedRounds_.clear();
        // Once per opening: the next rounds would only say it again.
        if (!journalError.isEmpty() && !toldUndated_) {
            toldUndated_ = true;
            c_.context->messageBoxes().show(c_.window, kUndated, QString(), MessageButtons::Ok);
        }
    } else if (variant_.hasPictures) {
        throw store::StoreError(error);
    } else {
        // Keep the round and write it with the next one; the CR LF this write would have ended
        // with keeps the two blocks apart in the file. Left before then, it goes to the pending file.
        unsavedRounds_ = log_.text();
        keptRight_ = unsavedRight_;
        keptWrong_ = unsavedWrong_;
        unsavedAt_ = journalTime();
        log_.setText(log_.text() + QStringLiteral("\r\n"));
        c_.context->messageBoxes().show(c_.window,
                                        canKeepPending(ResultsPath) ? kNotSavedKept : kNotSavedLost,
                                        QString(), MessageButtons::Ok);
    }

    const MessageAnswer again =
        c_.context->messageBoxes().show(c_.window, kAgain, QString(), MessageButtons::YesNo);
    if (again == MessageAnswer::Yes) {
        QuestionCounter = kFirstQuestion;
        setCaption(variant_.replayStem, QuestionCounter);
        c_.answers[0]->setEnabled(true);
        c_.answers[1]->setEnabled(true);
    } else {
        screenSwitch(static_cast<Screen*>(c_.window), ScreenId::Menu);
    }
}

// Another machine may hold the file's lock for up to the lock wait: the append runs on a worker
// while the window goes on painting, with the busy line shown once the wait begins. Input waits
// until the round is stored, so nothing the pupil does can overtake the save.
bool QuizRound::storeRound(QString* error, QString* journalError) {
    QEventLoop loop;
    bool stored = false;
    bool waited = false;
    QString reason;
    QString journalReason;
    const auto lockWaitMs = static_cast<int>(c_.context->resultsLockWait.count());
    std::thread worker(
        [&, path = ResultsPath, text = log_.text(), counts = RoundCounts{unsavedRight_, unsavedWrong_}] {
            stored = appendRound(
                path, text, counts, &reason, &journalReason,
                [&] {
                    QMetaObject::invokeMethod(
                        &loop,
                        [&] {
                            waited = true;
                            if (c_.saving)
                                c_.saving->show();
                            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                        },
                        Qt::QueuedConnection);
                },
                lockWaitMs);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (waited) {
        QGuiApplication::restoreOverrideCursor();
        if (c_.saving)
            c_.saving->hide();
    }
    *error = reason;
    *journalError = journalReason;
    return stored;
}

void QuizRound::OnBack() {
    screenSwitch(static_cast<Screen*>(c_.window), ScreenId::Menu);
}

void QuizRound::loadQuestionPicture() {
    const std::optional<QString> name = c_.cursor->fields(store::ColBild);
    if (!name)
        throw PictureFailure();
    PictureName = *name;
    if (!isPlainPictureName(PictureName))
        throw PictureFailure();
    const QString path =
        findQuestionPicture(QDir(programFolder_).filePath(QStringLiteral("bilder")), PictureName).path;
    requestPicture(path, PictureKind::Question);
}

void QuizRound::showPlaceholder() {
    requestPicture(QDir(programFolder_).filePath(QStringLiteral("bilder/unbenannt.bmp")),
                   PictureKind::Placeholder);
}

// Pictures are drawn on a worker: the window waits at most a frame, then goes on and takes the picture
// when it comes. One that fails or misses its deadline is a picture that cannot be loaded.
void QuizRound::requestPicture(const QString& path, PictureKind kind) {
    if (picture_) {
        // Replaced, perhaps from within its own signal: its result must never show.
        picture_->cancel();
        picture_.release()->deleteLater();
    }
    PictureOptions options;
    options.devicePixelRatio = c_.picture->devicePixelRatioF();
    options.shown = c_.picture->size(); // a larger picture shows its top-left corner
    picture_ = std::make_unique<PictureRequest>(path, options, c_.context->pictureDeadline);
    QObject::connect(picture_.get(), &PictureRequest::finished, c_.picture,
                     [this, kind](const QImage& image, const QString&) {
                         if (!image.isNull())
                             c_.picture->setPicture(image);
                         else if (kind == PictureKind::Question)
                             showPlaceholder();
                         else // without a placeholder the box shows its background; the round goes on
                             c_.picture->clearPicture();
                     });
    picture_->waitFor(PictureRequest::kFrameWait);
}

} // namespace wortava::quiz
