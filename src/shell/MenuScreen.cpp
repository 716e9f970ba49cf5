// SPDX-License-Identifier: EUPL-1.2
#include "shell/MenuScreen.h"

#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "platform/access/AccessSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <limits>

namespace wortava {

namespace {

// Qt masks with a bullet and some styles briefly show the last typed character; the password
// box shows a plain "*" for every character, always.
class AsteriskMaskStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont verdana(double points, bool bold) {
    return windowsFont(QStringLiteral("Verdana"), points, bold);
}

} // namespace

MenuScreen::MenuScreen(AppContext& context, std::shared_ptr<const AccessSettings> access)
    : Screen(context, ScreenId::Menu)
    , access_(std::move(access)) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("Menuauswahl"));
    setWindowIcon(windowIcon());
    setClientSizeTwips(10035, 8025, false);
    setWindowBackground(this, systemColor(SystemColor::ButtonFace));
    setFont(dialogFont());

    // Created in tab order, so the focus chain starts in the name box.
    txtname = makeTextBox(this, QStringLiteral("txtname"), twipsRect(3720, 2760, 2415, 285));
    txtname->setMaxLength(std::numeric_limits<int>::max());
    txtname->setAccessibleName(QStringLiteral("Name"));

    txtkennwort = makeTextBox(this, QStringLiteral("txtkennwort"), twipsRect(3720, 3240, 2415, 285));
    txtkennwort->setMaxLength(std::numeric_limits<int>::max());
    txtkennwort->setAccessibleName(QStringLiteral("Kennwort"));
    passwordStyle_ = std::make_unique<AsteriskMaskStyle>();
    txtkennwort->setStyle(passwordStyle_.get());
    txtkennwort->setEchoMode(QLineEdit::Password);

    const QFont buttonFont = verdana(8.25, true);
    cmdrechtschr = makeButton(this, QStringLiteral("cmdrechtschr"), QStringLiteral("Rechtschreibung"),
                              twipsRect(3960, 4320, 1935, 495));
    cmdrechtschr->setFont(buttonFont);
    cmdgramm = makeButton(this, QStringLiteral("cmdgramm"), QStringLiteral("Grammatik"),
                          twipsRect(3960, 5280, 1935, 495));
    cmdgramm->setFont(buttonFont);
    cmddb = makeButton(this, QStringLiteral("cmddb"), QStringLiteral("Datenbankeditor"),
                       twipsRect(3960, 7200, 1935, 495));
    cmddb->setFont(dialogFont(true));
    cmdzeiten = makeButton(this, QStringLiteral("cmdzeiten"), QStringLiteral("Zeitformen"),
                           twipsRect(3960, 6240, 1935, 495));
    cmdzeiten->setFont(buttonFont);

    QWidget::setTabOrder(txtname, txtkennwort);
    QWidget::setTabOrder(txtkennwort, cmdrechtschr);
    QWidget::setTabOrder(cmdrechtschr, cmdgramm);
    QWidget::setTabOrder(cmdgramm, cmddb);
    QWidget::setTabOrder(cmddb, cmdzeiten);

    lbltitel = new Label(this, QStringLiteral("lbltitel"), QStringLiteral("Wortava"),
                         twipsRect(1440, 240, 7455, 975));
    lbltitel->setFont(verdana(36, true));
    lbltitel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblbeschr2 =
        new Label(this, QStringLiteral("lblbeschr2"), QStringLiteral("Bitte gib zuerst deinen Namen ein."),
                  twipsRect(2880, 1560, 4935, 345));
    lblbeschr2->setFont(verdana(11.25, true));
    lblbeschr = new Label(this, QStringLiteral("lblbeschr"),
                          QStringLiteral("Hier kannst du auswählen, was du lernen möchtest."),
                          twipsRect(2160, 2040, 6495, 255));
    lblbeschr->setFont(verdana(11.25, true));
    Label1 =
        new Label(this, QStringLiteral("Label1"), QStringLiteral("Name:"), twipsRect(3000, 2760, 615, 255));
    Label1->setFont(verdana(8.25, false));
    Label2 = new Label(this, QStringLiteral("Label2"), QStringLiteral("Kennwort:"),
                       twipsRect(2760, 3240, 855, 255));
    Label2->setFont(verdana(8.25, false));

    Label2->hide();
    txtkennwort->hide();
    cmddb->hide();
    txtname->setFocus();

    connect(txtname, &QLineEdit::textChanged, this, &MenuScreen::onNameChanged);
    connect(txtkennwort, &QLineEdit::textChanged, this, &MenuScreen::onPasswordChanged);
    connect(cmdrechtschr, &QPushButton::clicked, this, [this] { openQuiz(ScreenId::Rechtschr); });
    connect(cmdgramm, &QPushButton::clicked, this, [this] { openQuiz(ScreenId::Gramm); });
    connect(cmdzeiten, &QPushButton::clicked, this, [this] { openQuiz(ScreenId::Zeiten); });
    connect(cmddb, &QPushButton::clicked, this, &MenuScreen::onEditorClicked);
    setPasswordMatcher([access = access_](QByteArrayView passwordUtf8) {
        return access && access->matchesPasswordUtf8(passwordUtf8);
    });
}

void MenuScreen::setPasswordMatcher(PasswordCheck::Matcher matcher) {
    delete passwordCheck_;
    passwordCheck_ = new PasswordCheck(std::move(matcher), this);
    connect(passwordCheck_, &PasswordCheck::checked, this, [this](bool matches) {
        qApp->removeEventFilter(this);
        cmddb->setEnabled(matches);
    });
}

MenuScreen::~MenuScreen() {
    // The box must let go of the style before the style goes.
    txtkennwort->setStyle(nullptr);
}

MenuScreen::AccessState MenuScreen::accessState() const {
    passwordCheck_->settle();
    if (cmddb->isHidden())
        return AccessState::Hidden;
    return cmddb->isEnabled() ? AccessState::Unlocked : AccessState::Locked;
}

void MenuScreen::showAccessControls(bool shown) {
    Label2->setVisible(shown);
    txtkennwort->setVisible(shown);
    cmddb->setVisible(shown);
}

void MenuScreen::onNameChanged() {
    // The password box keeps its text either way: its change step does not run here, so a
    // retyped access name starts locked even over the right password.
    passwordCheck_->cancel();
    qApp->removeEventFilter(this);
    if (access_ && access_->matchesName(txtname->text())) {
        showAccessControls(true);
        cmddb->setEnabled(false);
        // Whoever knows the access name set the program up: tell them, once, why it stays locked.
        if (!access_->lockReason().isEmpty() && !lockReasonShown_) {
            lockReasonShown_ = true;
            messageBoxes().show(this, access_->lockReason(), QStringLiteral("Datenbankeditor gesperrt"),
                                MessageButtons::Ok);
        }
    } else {
        showAccessControls(false);
    }
}

void MenuScreen::onPasswordChanged() {
    // Locked until the new text is known to match; the hash (about 30 ms) must not hold the key's
    // echo. Any input that might reach the button meanwhile first settles the check.
    cmddb->setEnabled(false);
    passwordCheck_->request(txtkennwort->text());
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

bool MenuScreen::eventFilter(QObject* watched, QEvent* event) {
    if (!passwordCheck_->isPending())
        return Screen::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // More typing in the password box makes a new text to check; anything else (Tab, a
        // shortcut, a key for another control) sees the state of the text shown.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool editsPassword = (watched == txtkennwort || QApplication::focusWidget() == txtkennwort) &&
                                   (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                                    (!key->text().isEmpty() && key->text().front().isPrint()));
        if (!editsPassword)
            passwordCheck_->settle();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Shortcut:
        passwordCheck_->settle();
        break;
    default:
        break;
    }
    return Screen::eventFilter(watched, event);
}

void MenuScreen::openQuiz(ScreenId target) {
    if (txtname->text().isEmpty()) {
        messageBoxes().show(this, QStringLiteral("Bitte gib deinen Namen an."),
                            QStringLiteral("Eingabe fehlt."), MessageButtons::Ok);
        // The button keeps the focus from its click: typing the name at once must reach the box.
        txtname->setFocus();
        return;
    }
    screenSwitch(this, target, ScreenArguments{txtname->text()});
}

void MenuScreen::onEditorClicked() {
    screenSwitch(this, ScreenId::Editor);
}

} // namespace wortava
