// SPDX-License-Identifier: EUPL-1.2
#include "quiz/QuizScreen.h"

#include "platform/Accessibility.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"
#include "platform/WindowHints.h"
#include "platform/random/RandomSource.h"
#include "quiz/PupilTexts.h"
#include "store/QuestionDatabase.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace wortava::quiz {

namespace {

QRect twips(const QRect& r) {
    return twipsRect(r.x(), r.y(), r.width(), r.height());
}

QString learnerNameFromMenu(const AppContext& context) {
    Screen* menu = context.screens.find(ScreenId::Menu);
    const auto* box = menu ? menu->findChild<QLineEdit*>(kMenuNameBox) : nullptr;
    return box ? box->text() : QString();
}

} // namespace

QuizScreen::QuizScreen(AppContext& context, const QuizVariant& variant)
    : Screen(context, variant.screen)
    , variant_(variant) {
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

    if (variant.hasPictures)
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

    QuizControls controls;
    controls.window = this;
    controls.answers[0] = cmdantwort[0];
    controls.answers[1] = cmdantwort[1];
    controls.back = cmdback;
    controls.context = &context;
    controls.log = lblauswertung;
    controls.saving = savingLine;
    controls.picture = Picture1;
    controls.cursor = &cursor_;
    round_ = std::make_unique<QuizRound>(variant, controls, context.newRandomSource());
    // The program may end with the window still open.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { round_->keepUnsaved(); });
}

QuizScreen::~QuizScreen() = default;

void QuizScreen::load() {
    const QString name = learnerNameFromMenu(context());
    round_->setProgramFolder(context().programFolder);
    try {
        cursor_.setMoveHandler([this] {
            round_->OnRecordMoved();
            describeQuestion();
        });
        cursor_.bind(QStringLiteral("Frage"), questionBox);
        const store::ResolvedDatabase db =
            store::resolveQuestionDatabase(context().workingFolder, context().converterWait);
        cursor_.open(db.path, store::OpenMode::ReadOnly, variant_.table);
    } catch (const store::StoreError& e) {
        if (!cursor_.isOpen() || !cursor_.isEmpty())
            throw LoadError(pupilStoreFailure(e, true));
        // An empty table: the spelling screen copes (placeholder); the others refuse to open.
    }
    if (!variant_.hasPictures && cursor_.isEmpty())
        throw LoadError(pupilNoQuestions(variant_));
    round_->OnLoad(name);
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
    guarded([&] { round_->OnAnswer(index); });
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
    guarded([&] { round_->OnBack(); });
}

} // namespace wortava::quiz
