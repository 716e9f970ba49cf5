// SPDX-License-Identifier: EUPL-1.2
#include "platform/MessageBoxes.h"

#include "platform/WindowHints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

namespace wortava {

namespace {

// The window a box belongs to: the caller's, else the active one, else any open window. The
// compositor places a box with a transient parent over it (Wayland gives no other way).
QWidget* owningWindow(QWidget* parent) {
    if (parent)
        return parent->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !qobject_cast<QMessageBox*>(w))
            return w;
    return nullptr;
}

} // namespace

MessageAnswer QtMessageBoxes::show(QWidget* parent, const QString& text, const QString& caption,
                                   MessageButtons buttons) {
    QMessageBox box(owningWindow(parent));
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption.isEmpty() ? kApplicationTitle : caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    // No accessible description: screen readers read an alert's name and then its text label,
    // and a description equal to that text would be read a second time.
    box.setWindowModality(Qt::ApplicationModal);
    // Minimising a modal box would hide the screen below it as well, leaving nothing to click.
    refuseMinimising(&box);
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MessageButtons::KeepBothReplaceCancel:
        box.setDefaultButton(box.addButton(QStringLiteral("Beide behalten"), QMessageBox::AcceptRole));
        box.addButton(QStringLiteral("Ersetzen"), QMessageBox::DestructiveRole);
        box.setEscapeButton(box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole));
        break;
    }
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    // Wide enough that the window manager can show the whole caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // Title bars use a larger, bold face and carry the icon and three buttons.
        const int captionWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) * 3 / 2 + 120;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // A modal box the window manager does not focus could not be answered with the keyboard.
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
    int result = box.exec();
    // Hidden and shown again to undo a minimise (Wayland): the question is still open.
    while (box.property(kRestoredProperty).toBool() && box.clickedButton() == nullptr) {
        box.setProperty(kRestoredProperty, false);
        result = box.exec();
    }
    if (buttons == MessageButtons::KeepBothReplaceCancel && box.clickedButton())
        return box.buttonRole(box.clickedButton()) == QMessageBox::AcceptRole        ? MessageAnswer::KeepBoth
               : box.buttonRole(box.clickedButton()) == QMessageBox::DestructiveRole ? MessageAnswer::Replace
                                                                                     : MessageAnswer::Cancel;
    switch (result) {
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        // Escape or the close box on a Yes/No question counts as No, on OK/Cancel as Cancel.
        if (box.clickedButton() == nullptr)
            return buttons == MessageButtons::YesNo ? MessageAnswer::No
                   : buttons == MessageButtons::OkCancel || buttons == MessageButtons::KeepBothReplaceCancel
                       ? MessageAnswer::Cancel
                       : MessageAnswer::Ok;
        return MessageAnswer::Ok;
    }
}

} // namespace wortava
