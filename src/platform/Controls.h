// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <optional>

class QLineEdit;

namespace wortava {

// A label of fixed size: wraps at word boundaries inside its box, clips what does not fit,
// and reports clicks.
class Label : public QLabel {
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
    void setTextColor(const QColor& color);
    QColor textColor() const;
    // An opaque label paints its own background; a transparent one shows its parent's.
    void setOpaqueBackground(const QColor& color);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label that works as a push button without looking like one: it takes the keyboard focus,
// Return, Enter or Space press it as a click does, and screen readers meet a push button.
class PushLabel : public Label {
    Q_OBJECT
public:
    PushLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
    // What a click does, for the keyboard and a screen reader's press action.
    void press() { emit clicked(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A borderless box that draws one picture unscaled from its top-left corner, clipped at its
// edges, on its background colour. The picture is retained between repaints.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, const QString& name, const QRect& geometry, const QColor& background);
    void setPicture(const QImage& picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    QColor background() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QImage picture_;
};

// A command button whose caption breaks at word boundaries onto further lines, centred. One that does
// not fit is drawn smaller, down to a floor, then broken inside a word too wide for the button, and
// only then are the lines that do not fit left out (layoutCaption()).
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An option button that stays a tab stop of its own beside the other buttons of its group,
// whichever of them has the focus or is chosen, as the tab order lists each one.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

protected:
    // Qt's buttons take the other buttons of an exclusive group out of the tab chain here.
    void focusInEvent(QFocusEvent* event) override;
};

// Small builders that give a control its name (also as objectName), place and font.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QRect& geometry);
// Gives a button a visible background colour, as a graphical-style button has.
void setButtonColor(QPushButton* button, const QColor& color);
void setWindowBackground(QWidget* window, const QColor& color);
// The program's window icon, shared by every screen.
QIcon windowIcon();

} // namespace wortava
