// SPDX-License-Identifier: EUPL-1.2
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "shell/StartScreen.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

// An empty screen registered as the menu, so these tests depend on whether a menu opens and not on
// what the real one does.
class Target : public Screen {
public:
    explicit Target(AppContext& context)
        : Screen(context, ScreenId::Menu) {}
};

class StartScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.screens.setFactory(ScreenId::Menu, [](wortava::AppContext& c) { return new Target(c); });
        // Created by hand and not through a factory, so load() and show() have to be called here
        // in that order. The test does not delete it: once closed, the screen is deleted through
        // the event queue.
        start = new StartScreen(context);
        start->load();
        start->show();
    }
    void TearDown() override {
        // Goes by the list of top-level windows and not by start, which may point to a deleted
        // screen after a test has switched to the menu.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    StartScreen* start = nullptr;
    AppContext context;
};

TEST_F(StartScreenTest, LayoutAndCredits) {
    EXPECT_EQ(start->windowTitle(), QStringLiteral("Wortava"));
    EXPECT_EQ(start->size(), QSize(433, 355));
    EXPECT_EQ(start->minimumSize(), start->maximumSize()) << "a fixed dialog border";
    EXPECT_EQ(start->lblstart->geometry(), QRect(192, 184, 41, 25));
    EXPECT_EQ(start->lblnamen->geometry(), QRect(0, 272, 433, 81));
    EXPECT_EQ(start->lblTitel->font().family(), QStringLiteral("Liberation Serif"));
    // Exactly two lines, neither empty and with no line break after the second; a trailing "\r\n"
    // would yield a third, empty part.
    const QStringList lines = start->lblnamen->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_FALSE(lines[0].isEmpty());
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_FALSE(lines[1].endsWith('\n'));
}

// Calls onTick() directly instead of waiting for the timer. No events are processed between the
// checks, so the real timer cannot add a tick and upset the sequence.
TEST_F(StartScreenTest, StartBlinksSilverThenBlackEveryTick) {
    EXPECT_EQ(start->lblstart->textColor(), StartScreen::kSilver);
    EXPECT_EQ(start->Timer1->interval(), 100);
    EXPECT_TRUE(start->Timer1->isActive());
    const QColor black(0, 0, 0);
    const QColor expected[] = {black, StartScreen::kSilver, black, StartScreen::kSilver};
    for (const QColor& colour : expected) {
        start->onTick();
        EXPECT_EQ(start->lblstart->textColor(), colour);
    }
    // Shows that the tick goes by the present colour and keeps no count. The loop ended on silver,
    // so black is due either way; the odd colour proves that not just silver leads to black.
    start->lblstart->setTextColor(QColor(10, 20, 30));
    start->onTick();
    EXPECT_EQ(start->lblstart->textColor(), black) << "any colour but black turns black";
}

TEST_F(StartScreenTest, AClickOnStartOpensTheMenuAndNothingElseDoes) {
    QTest::mouseClick(start->lblTitel, Qt::LeftButton);
    for (int key : {Qt::Key_S, Qt::Key_Escape, Qt::Key_Tab})
        QTest::keyClick(start->lblstart, static_cast<Qt::Key>(key));
    // Return alone presses "Start", so this shows that holding Ctrl with it does not.
    QTest::keyClick(start->lblstart, Qt::Key_Return, Qt::ControlModifier);
    // Built by hand because keyClick() sends fresh presses; the last argument marks this one as a
    // repeat from a key held down.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(start->lblstart, &held);
    EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr) << "no other key, no held key, no other label";

    // The plain pointer would dangle after the deletion below, while this one turns null and can
    // be asked.
    QPointer<StartScreen> alive = start;
    QTest::mouseClick(start->lblstart, Qt::LeftButton);
    EXPECT_NE(context.screens.find(ScreenId::Menu), nullptr);
    EXPECT_EQ(context.screens.find(ScreenId::Start), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the start screen and its timer are gone";
}

// Without a mouse: "Start" holds the focus from the start, and Return, Enter (also on the keypad)
// or Space press it as a click does.
TEST_F(StartScreenTest, ReturnEnterOrSpaceOnStartOpensTheMenu) {
    // The keypad's Enter carries a modifier of its own, so a rule that refuses every modifier
    // would wrongly shut it out.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier},
                                                              {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        // The first round uses the screen from SetUp(). Each press replaces it by the menu, so
        // later rounds build a new one in the same way.
        if (!start) {
            start = new StartScreen(context);
            start->load();
            start->show();
        }
        EXPECT_EQ(start->focusWidget(), start->lblstart);
        EXPECT_EQ(start->lblstart->focusPolicy(), Qt::StrongFocus);
        QTest::keyClick(start->lblstart, key, modifiers);
        Screen* menu = context.screens.find(ScreenId::Menu);
        ASSERT_NE(menu, nullptr) << "key " << key;
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The flush has deleted the start screen that the key press closed, so the pointer is
        // cleared to make the next round create another.
        start = nullptr;
    }
}

// A screen reader meets a push button named "Start" whose press action opens the menu; the
// screen shows the same label as before.
TEST_F(StartScreenTest, StartIsAPushButtonToAScreenReader) {
    // The interface belongs to Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(start->lblstart);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Start"));
    EXPECT_TRUE(node->state().focusable);
    QAccessibleActionInterface* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(start->lblstart->text(), QStringLiteral("Start"));
    EXPECT_TRUE(start->lblstart->autoFillBackground());

    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr) << "pressed once the reader's call has returned";
    // The press is carried out later from the event loop, which this wait keeps running. It ends
    // as soon as the menu is open and gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return context.screens.find(ScreenId::Menu) != nullptr; }, 5000));
}

TEST_F(StartScreenTest, MinimisedAnywayItComesBackWhereItWas) {
    const QPoint place = start->pos();
    start->showMinimized();
    // Makes sure the window really was minimised; otherwise the checks below would hold without
    // anything having been restored.
    ASSERT_TRUE(start->isMinimized());
    // Lets the event loop run for a moment, so the screen can react to the change of state and
    // restore itself.
    QTest::qWait(20);
    EXPECT_FALSE(start->isMinimized());
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(start->pos(), place);
}

} // namespace
