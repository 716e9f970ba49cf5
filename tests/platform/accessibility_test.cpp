// SPDX-License-Identifier: EUPL-1.2
#include "platform/Accessibility.h"
#include "platform/MessageBoxes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

TEST(SpelledOut, LettersOneByOneAndEachGapNamedOnce) {
    const struct {
        QString text, spelled;
    } cases[] = {
        {QStringLiteral("Hund"), QStringLiteral("H, u, n, d")},
        {QStringLiteral("Straße"), QStringLiteral("S, t, r, a, ß, e")},
        {QStringLiteral("Tee-Ha"), QStringLiteral("T, e, e, -, H, a")},
        {QStringLiteral("  a \t b  "), QStringLiteral("a, Leerzeichen, b")},
        // A letter with a combining accent is one letter, as it is read.
        {QStringLiteral("Cafe\u0301"), QStringLiteral("C, a, f, e\u0301")},
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spelledOut(c.text), c.spelled) << c.text.toStdString();
}

// Every name and description a screen reader could read in the open box.
QStringList readable(QAccessibleInterface* node) {
    QStringList out{node->text(QAccessible::Name), node->text(QAccessible::Description)};
    for (int i = 0; i < node->childCount(); ++i)
        out += readable(node->child(i));
    return out;
}

// A screen reader reads an alert's name and then its text label; the text must not come again as
// the box's description.
TEST(QtMessageBoxesTest, TheTextIsReadableOnce) {
    QStringList seen;
    QString name;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(box);
        name = node->text(QAccessible::Name);
        seen = readable(node);
        box->buttons().front()->click();
    });
    QtMessageBoxes qtBoxes;
    MessageBoxes& boxes = qtBoxes;
    boxes.show(nullptr, QStringLiteral("Richtig!"));
    EXPECT_EQ(name, QStringLiteral("Wortava"));
    EXPECT_EQ(seen.count(QStringLiteral("Richtig!")), 1) << seen.join('|').toStdString();
}

} // namespace
