// SPDX-License-Identifier: EUPL-1.2
#include "platform/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

// Presses the button with `text` in the next message box once it is open, after checking its look.
void pressWhenShown(const QString& text, QStringList* seenButtons, QString* title, bool* hasIcon) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *title = box->windowTitle();
        *hasIcon = box->icon() != QMessageBox::NoIcon;
        for (QAbstractButton* b : box->buttons()) {
            *seenButtons << b->text().remove('&');
            *hasIcon = *hasIcon || !b->icon().isNull();
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == text)
                b->click();
    });
}

TEST(QtMessageBoxesTest, GermanButtonsNoIconsAndTheApplicationTitle) {
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "qtbase_de.qm from qt6-translations-l10n";
    QApplication::installTranslator(&german);
    QtMessageBoxes qtBoxes;
    MessageBoxes& boxes = qtBoxes;
    const struct {
        MessageButtons buttons;
        QString press;
        MessageAnswer answer;
        QStringList expected;
    } cases[] = {
        {MessageButtons::YesNo,
         QStringLiteral("Nein"),
         MessageAnswer::No,
         {QStringLiteral("Ja"), QStringLiteral("Nein")}},
        {MessageButtons::YesNo,
         QStringLiteral("Ja"),
         MessageAnswer::Yes,
         {QStringLiteral("Ja"), QStringLiteral("Nein")}},
        {MessageButtons::OkCancel,
         QStringLiteral("Abbrechen"),
         MessageAnswer::Cancel,
         {QStringLiteral("OK"), QStringLiteral("Abbrechen")}},
        {MessageButtons::Ok, QStringLiteral("OK"), MessageAnswer::Ok, {QStringLiteral("OK")}},
    };
    for (const auto& c : cases) {
        QStringList seen;
        QString title;
        bool hasIcon = true;
        pressWhenShown(c.press, &seen, &title, &hasIcon);
        EXPECT_EQ(boxes.show(nullptr, QStringLiteral("Text"), QString(), c.buttons), c.answer);
        seen.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(title, QStringLiteral("Wortava"));
        EXPECT_FALSE(hasIcon);
    }
    QStringList seen;
    QString title;
    bool hasIcon = true;
    pressWhenShown(QStringLiteral("OK"), &seen, &title, &hasIcon);
    boxes.show(nullptr, QStringLiteral("Bitte gib deinen Namen an."), QStringLiteral("Eingabe fehlt."));
    EXPECT_EQ(title, QStringLiteral("Eingabe fehlt."));
    QApplication::removeTranslator(&german);
}

TEST(QtMessageBoxesTest, AMinimisedBoxComesBackToBeAnswered) {
    QtMessageBoxes boxes;
    bool minimised = false, back = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        box->showMinimized();
        minimised = box->isMinimized();
        QTimer::singleShot(10, [&, box] {
            back = !box->isMinimized() && box->isVisible();
            if (auto* b = qobject_cast<QMessageBox*>(box))
                b->button(QMessageBox::Ok)->click();
        });
    });
    EXPECT_EQ(boxes.show(nullptr, QStringLiteral("Bitte gib deinen Namen an."),
                         QStringLiteral("Eingabe fehlt."), MessageButtons::Ok),
              MessageAnswer::Ok);
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(back);
}

} // namespace
