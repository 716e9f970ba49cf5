// SPDX-License-Identifier: EUPL-1.2
#include "shell/StartScreen.h"

#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "platform/WindowHints.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace wortava {

const QColor StartScreen::kSilver{192, 192, 192};

StartScreen::StartScreen(AppContext& context)
    : Screen(context, ScreenId::Start) {
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Wortava"));
    // The window icon follows right after the first paint (main.cpp): decoding it needs an image
    // plugin the start screen can do without until then.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setClientSizeTwips(6495, 5325, true);
    refuseMinimising(this);
    setWindowBackground(this, QColor(255, 255, 255));

    Picture1 = new PictureBox(this, QStringLiteral("Picture1"), twipsRect(0, 0, 6495, 1215),
                              systemColor(SystemColor::MenuText));
    Picture1->setAccessibleName(QStringLiteral("Bild: Wortava"));
    Picture1->setFocusPolicy(Qt::NoFocus);
    banner_ = std::async(std::launch::async, [] { return QImage(QStringLiteral(":/wortava/banner.jpg")); });

    lblTitel = new Label(this, QStringLiteral("lblTitel"), QStringLiteral("Wortava"),
                         twipsRect(840, 1440, 4695, 1095));
    lblTitel->setFont(windowsFont(QStringLiteral("Times New Roman"), 36, true));
    lblTitel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblTitel->setTextColor(systemColor(SystemColor::ButtonText));

    lblstart = new PushLabel(this, QStringLiteral("lblstart"), QStringLiteral("Start"),
                             twipsRect(2880, 2760, 615, 375));
    lblstart->setFont(startFont());
    lblstart->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblstart->setOpaqueBackground(QColor(255, 255, 255));
    lblstart->setTextColor(kSilver);
    lblstart->setCursor(Qt::PointingHandCursor);
    connect(lblstart, &Label::clicked, this, &StartScreen::onStartClicked);
    lblstart->setFocus();

    lblnamen = new Label(this, QStringLiteral("lblnamen"), QString(), twipsRect(0, 4080, 6495, 1215));
    lblnamen->setFont(windowsFont(QStringLiteral("Times New Roman"), 6, false));
    lblnamen->setOpaqueBackground(QColor(0, 0, 0));
    lblnamen->setTextColor(systemColor(SystemColor::HighlightText));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &StartScreen::onTick);
    Timer1->start();
}

QFont StartScreen::startFont() {
    return windowsFont(QStringLiteral("MS Sans Serif"), 12, true);
}

void StartScreen::load() {
    if (banner_.valid())
        Picture1->setPicture(banner_.get());
    lblnamen->setText(QStringLiteral("Wortava – Übungen zu Rechtschreibung, Grammatik und Zeitformen"));
    lblnamen->setText(lblnamen->text() + QStringLiteral("\r\n") +
                      QStringLiteral("Idee, Fragen und Programm: das Wortava-Team, 2026"));
}

void StartScreen::onTick() {
    lblstart->setTextColor(lblstart->textColor() == QColor(0, 0, 0) ? kSilver : QColor(0, 0, 0));
}

void StartScreen::onStartClicked() {
    screenSwitch(this, ScreenId::Menu);
}

void StartScreen::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    // Qt writes its own hints while showing; ours go on top once that is done.
    QTimer::singleShot(0, this, [this] { keepWindowInPlace(this); });
    // Centred once: shown again after a minimise, it stays where it was.
    if (shownAt_.isValid())
        return;
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        placing_ = true;
        move(area.center() - QPoint(width() / 2, height() / 2));
        placing_ = false;
    }
    shownAt_.start();
}

void StartScreen::moveEvent(QMoveEvent* event) {
    Screen::moveEvent(event);
    // The window stays where it was centred: a drag by the user is undone.
    if (placing_ || !isVisible() || !shownAt_.isValid())
        return;
    // The window manager settles the frame shortly after showing; that place is the one kept.
    if (shownAt_.elapsed() < 500) {
        placed_ = pos();
        return;
    }
    if ((pos() - placed_).manhattanLength() > 8) {
        placing_ = true;
        QTimer::singleShot(0, this, [this] {
            move(placed_);
            placing_ = false;
        });
    }
}

} // namespace wortava
