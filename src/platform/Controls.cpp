// SPDX-License-Identifier: EUPL-1.2
#include "platform/Controls.h"

#include "platform/Accessibility.h"
#include "platform/CaptionFit.h"
#include "platform/Fonts.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace wortava {

Label::Label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
    : QLabel(parent) {
    setObjectName(name);
    setGeometry(geometry);
    setText(text);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFont(dialogFont());
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void Label::setTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor Label::textColor() const {
    return palette().color(QPalette::WindowText);
}

void Label::setOpaqueBackground(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

PushLabel::PushLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
    : Label(parent, name, text, geometry) {
    setFocusPolicy(Qt::StrongFocus);
    installAccessibleRoles();
}

void PushLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key presses once: the first press already leaves the screen.
        if (!event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            press();
        event->accept();
        return;
    default:
        Label::keyPressEvent(event);
    }
}

PictureBox::PictureBox(QWidget* parent, const QString& name, const QRect& geometry, const QColor& background)
    : QWidget(parent)
    , background_(background) {
    setObjectName(name);
    setGeometry(geometry);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    installAccessibleRoles();
}

void PictureBox::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PictureBox::clearPicture() {
    picture_ = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    if (!picture_.isNull()) {
        painter.setClipRect(rect());
        painter.drawImage(QPointF(0, 0), picture_);
    }
}

void CommandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The style draws the face and the focus frame; the caption is ours, since the style would
    // keep it on one line and cut it on both sides.
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int flags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    const CaptionLayout layout = layoutCaption(caption, font(), area.size(), flags);
    if (isDown() || isChecked())
        painter.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.setClipRect(area);
    painter.setFont(layout.font);
    if (layout.lines.isEmpty()) {
        style()->drawItemText(&painter, area, flags | Qt::AlignVCenter, option.palette, isEnabled(), caption,
                              QPalette::ButtonText);
        return;
    }
    // Whole lines only, the block centred as a caption that fits is.
    const QFontMetricsF metrics(layout.font);
    const double lineHeight = metrics.height();
    double top = area.top() + (area.height() - lineHeight * double(layout.lines.size())) / 2;
    for (const QString& line : layout.lines) {
        style()->drawItemText(&painter, QRectF(area.left(), top, area.width(), lineHeight).toAlignedRect(),
                              Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextHideMnemonic,
                              option.palette, isEnabled(), line, QPalette::ButtonText);
        top += lineHeight;
    }
}

void OptionButton::focusInEvent(QFocusEvent* event) {
    // Skipping QAbstractButton's handler is the point (see the header).
    QWidget::focusInEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* button = new CommandButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(dialogFont());
    // No button is a window's default: Enter in a text box presses nothing.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(dialogFont());
    return box;
}

void setButtonColor(QPushButton* button, const QColor& color) {
    QPalette p = button->palette();
    p.setColor(QPalette::Button, color);
    button->setPalette(p);
}

void setWindowBackground(QWidget* window, const QColor& color) {
    QPalette p = window->palette();
    p.setColor(QPalette::Window, color);
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

QIcon windowIcon() {
    static const QIcon icon(QStringLiteral(":/wortava/wortava.ico"));
    return icon;
}

} // namespace wortava
