// SPDX-License-Identifier: EUPL-1.2
#include "quiz/QuizScreen.h"

#include "platform/Accessibility.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"
#include "platform/WindowHints.h"
#include "platform/pictures/PictureSlot.h"
#include "platform/random/RandomSource.h"
#include "quiz/PupilTexts.h"
#include "quiz/model/OffThread.h"
#include "store/QuestionDatabase.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace wortava::quiz {

namespace {

QRect twips(const QRect& r) {
    return twipsRect(r.x(), r.y(), r.width(), r.height());
}

RoundDraws drawsFrom(RandomSource& random) {
    return {[&random] { random.seedFromTimeOfDay(); }, [&random] { return random.next(); }};
}

} // namespace

QuizScreen::QuizScreen(AppContext& context, const QuizVariant& variant)
    : Screen(context, variant.screen)
    , variant_(variant)
    , random_(context.newRandomSource())
    , model_(variant.rules, drawsFrom(*random_)) {
    setObjectName(QString::fromLatin1(variant.screenName));
    setWindowTitle(QString::fromUtf8(variant.title));
    setWindowIcon(windowIcon());
    if (variant.window == WindowKind::FixedCentred) {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setClientSizeTwips(variant.clientWidth, variant.clientHeight, true);
        refuseMinimising(this);
    } else {
        setWindowFlags(Qt::Window);
        setClientSizeTwips(variant.clientWidth, variant.clientHeight, false);
    }
    setWindowBackground(this, variant.background);

    lblTitel = new Label(this, QStringLiteral("lblTitel"), QString::fromUtf8(variant.title),
                         twipsRect(1920, 240, 3375, 495));
    lblTitel->setFont(windowsFont(QStringLiteral("Verdana"), 18, true));
    lblTitel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    questionBox = makeTextBox(this, QString::fromLatin1(variant.questionBox), twips(variant.questionRect));
    questionBox->setReadOnly(true);
    questionBox->setAccessibleName(QStringLiteral("Frage"));

    for (int i = 0; i < 2; ++i) {
        cmdantwort[i] =
            makeButton(this, QStringLiteral("cmdantwort(%1)").arg(i), QString(),
                       i == 0 ? twipsRect(960, 2520, 2055, 495) : twipsRect(4080, 2520, 2055, 495));
        if (variant.answerButtonColor)
            setButtonColor(cmdantwort[i], *variant.answerButtonColor);
        connect(cmdantwort[i], &QPushButton::clicked, this,
                [this, i] { onAnswerClicked(static_cast<std::int16_t>(i)); });
    }
    cmdback = makeButton(this, QStringLiteral("cmdback"), QStringLiteral("zurück zum Menu"),
                         twipsRect(2520, 3720, 2055, 255));
    if (variant.backButtonColor)
        setButtonColor(cmdback, *variant.backButtonColor);
    connect(cmdback, &QPushButton::clicked, this, &QuizScreen::onBackClicked);

    if (variant.rules.hasPictures)
        Picture1 = new PictureBox(this, QStringLiteral("Picture1"), twipsRect(6960, 240, 2895, 3495),
                                  systemColor(SystemColor::InfoBackground));
    // Never the picture's file name: it is the very word the pupil is asked to spell.
    if (Picture1)
        Picture1->setAccessibleName(QStringLiteral("Bild zur Frage"));

    auto* log = new Label(this, QStringLiteral("lblauswertung"), QString(), twips(variant.logRect));
    log->setWordWrap(true);
    log->hide();
    hideFromScreenReaders(log);
    lblauswertung = log;

    // Below the buttons, where no variant puts a control.
    savingLine = new Label(this, QStringLiteral("savingLine"), QStringLiteral("Ergebnis wird gespeichert …"),
                           twipsRect(960, 4080, 5175, 300));
    savingLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    savingLine->hide();

    // Tab order as laid out; the first control takes the focus when the screen opens.
    QWidget* previous = nullptr;
    for (int i = 0; i < variant.tabCount; ++i) {
        QWidget* w = nullptr;
        switch (variant.tabOrder[i]) {
        case Focusable::Back:
            w = cmdback;
            break;
        case Focusable::Question:
            w = questionBox;
            break;
        case Focusable::Answer0:
            w = cmdantwort[0];
            break;
        case Focusable::Answer1:
            w = cmdantwort[1];
            break;
        case Focusable::Picture:
            w = Picture1;
            break;
        }
        if (!w)
            continue;
        w->setFocusPolicy(w == Picture1 ? Qt::TabFocus : Qt::StrongFocus);
        if (previous)
            setTabOrder(previous, w);
        else
            w->setFocus();
        previous = w;
    }

    // The program may end with the window still open.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        keepUnsaved();
        OffThread::waitForDetached();
    });
}

QuizScreen::~QuizScreen() {
    keepUnsaved();
}

void QuizScreen::load() {
    model_.setProgramFolder(context().programFolder);
    model_.setResultsLockWait(context().resultsLockWait);
    try {
        const store::ResolvedDatabase db =
            store::resolveQuestionDatabase(context().workingFolder, context().converterWait);
        model_.open(db.path);
    } catch (const store::StoreError& e) {
        showRound();
        if (!cursor().isOpen() || !cursor().isEmpty())
            throw LoadError(pupilStoreFailure(e, true));
        // An empty table: the spelling screen copes (placeholder); the others refuse to open.
    }
    if (!variant_.rules.hasPictures && cursor().isEmpty())
        throw LoadError(pupilNoQuestions(variant_));
    model_.start(arguments().learnerName);
    showRound();
}

void QuizScreen::showRound() {
    if (!model_.caption().isEmpty())
        setWindowTitle(model_.caption());
    const bool moved = model_.shownRecords() != shownRecords_;
    shownRecords_ = model_.shownRecords();
    if (moved) {
        questionBox->setText(model_.question());
        questionBox->setModified(false);
        // Setting the text leaves the caret at its end, which scrolls a long text to its last
        // words; the box shows a question from its first characters.
        questionBox->setCursorPosition(0);
    }
    for (int i = 0; i < 2; ++i) {
        cmdantwort[i]->setText(model_.answerCaption(i));
        cmdantwort[i]->setEnabled(model_.answersEnabled());
    }
    if (lblauswertung->text() != model_.logText())
        lblauswertung->setText(model_.logText());
    if (moved)
        describeQuestion();
    for (const PictureWanted& wanted : model_.takePictures())
        requestPicture(wanted);
}

void QuizScreen::runRound() {
    for (;;) {
        showRound();
        switch (model_.next()) {
        case QuizModel::Next::Answer:
            return;
        case QuizModel::Next::Prompt: {
            const Prompt p = model_.prompt();
            const MessageAnswer answer = messageBoxes().show(
                this, p.text, QString(), p.yesNo ? MessageButtons::YesNo : MessageButtons::Ok);
            model_.reply(answer == MessageAnswer::Yes);
            break;
        }
        case QuizModel::Next::Save:
            model_.saved(saveRound());
            break;
        case QuizModel::Next::Leave:
            screenSwitch(this, ScreenId::Menu);
            return;
        }
    }
}

// Another machine may hold the file's lock for up to the lock wait, and the disk may take its
// time to sync: the append runs on a worker while the window goes on painting, with the busy line
// shown once a lock wait begins. Input waits until the round is stored, so nothing the pupil does
// can overtake the save.
SaveOutcome QuizScreen::saveRound() {
    const SaveJob job = model_.saveJob();
    SaveOutcome outcome;
    bool waited = false;
    OffThread::run([&](const OffThread::Post& post) {
        outcome = job([&] {
            post([&] {
                waited = true;
                savingLine->show();
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            });
        });
    });
    if (waited) {
        QGuiApplication::restoreOverrideCursor();
        savingLine->hide();
    }
    return outcome;
}

void QuizScreen::keepUnsaved() {
    // The window is going, from within its own close or the program's end: no event may run here
    // any more, so the write goes on on its own and the program waits for it before it ends.
    if (std::function<void()> keep = model_.takeUnsaved())
        OffThread::detach(std::move(keep));
}

bool QuizScreen::picturePending() const {
    return picture_ && !picture_->isOver();
}

// Pictures are drawn on a worker: the window waits at most a frame, then goes on and takes the picture
// when it comes. Without a placeholder the box shows its background; the round goes on.
void QuizScreen::requestPicture(const PictureWanted& wanted) {
    if (!picture_) {
        picture_ = std::make_unique<pictures::PictureSlot>();
        QObject::connect(picture_.get(), &pictures::PictureSlot::shown, Picture1,
                         [this](const QImage& image) {
                             if (image.isNull())
                                 Picture1->clearPicture();
                             else
                                 Picture1->setPicture(image);
                         });
    }
    pictures::PictureOptions options;
    options.devicePixelRatio = Picture1->devicePixelRatioF();
    options.box = Picture1->size(); // a larger picture fits, a metafile shows its top-left corner
    picture_->request(wanted.placeholder ? QString() : wanted.path, model_.placeholderPath(), options,
                      context().pictureDeadline);
}

void QuizScreen::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    if (variant_.window == WindowKind::FixedCentred && !centred_) {
        centred_ = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
}

template <typename F> void QuizScreen::guarded(F&& step) {
    try {
        step();
    } catch (const store::StoreError& e) {
        messageBoxes().show(this, pupilStoreFailure(e, false));
    } catch (const std::exception&) {
        messageBoxes().show(this, QStringLiteral("Hier ist gerade etwas schiefgegangen. ") +
                                      QString::fromUtf16(kAskTheTeacher));
    }
}

void QuizScreen::onAnswerClicked(std::int16_t index) {
    guarded([&] {
        model_.answer(index);
        try {
            runRound();
        } catch (...) {
            // What the round did up to its failure shows while the pupil is told.
            showRound();
            throw;
        }
    });
}

void QuizScreen::describeQuestion() {
    const QString left = cmdantwort[0]->text();
    const QString right = cmdantwort[1]->text();
    setAccessibleDescription(
        QStringLiteral("%1 Antworten: %2 oder %3").arg(questionBox->text(), left, right));
    // Spelling answers may sound alike ("Hund", "Hunt"); their letters tell them apart.
    if (variant_.screen == ScreenId::Rechtschr)
        for (QPushButton* answer : cmdantwort)
            answer->setAccessibleDescription(spelledOut(answer->text()));
}

void QuizScreen::onBackClicked() {
    guarded([&] { screenSwitch(this, ScreenId::Menu); });
}

} // namespace wortava::quiz
