// SPDX-License-Identifier: EUPL-1.2
#include "ScriptedMessageBoxes.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/Screens.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

std::vector<std::string> events;

// A screen that records its load step and whether the screen it came from was still open then.
class Probe : public Screen {
public:
    Probe(AppContext& context, ScreenId id, bool fails = false)
        : Screen(context, id)
        , fails_(fails) {}
    void load() override {
        const bool startOpen = context().screens.find(ScreenId::Start) != nullptr;
        events.push_back(std::string("load ") + (startOpen ? "while start open" : "alone"));
        if (fails_)
            throw LoadError(QStringLiteral("Die Fragen fehlen."));
    }
    void showEvent(QShowEvent* e) override {
        events.push_back("show");
        Screen::showEvent(e);
    }
    void hideEvent(QHideEvent* e) override {
        events.push_back("hide " + std::to_string(static_cast<int>(screenId())));
        Screen::hideEvent(e);
    }

private:
    bool fails_;
};

class ScreenSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        context.setMessageBoxes(&boxes);
        context.screens.setFactory(ScreenId::Menu,
                                   [](wortava::AppContext& c) { return new Probe(c, ScreenId::Menu); });
        context.screens.setFactory(
            ScreenId::Editor, [](wortava::AppContext& c) { return new Probe(c, ScreenId::Editor, true); });
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScriptedMessageBoxes boxes;
    AppContext context;
};

TEST_F(ScreenSwitchTest, TheTargetLoadsWhileTheCurrentIsOpenThenShowsThenTheCurrentCloses) {
    auto* start = new Probe(context, ScreenId::Start);
    start->show();
    events.clear();
    QPointer<Screen> old = start;
    Screen* menu = screenSwitch(start, ScreenId::Menu);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> expected = {"load while start open", "show", "hide 0"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(context.screens.find(ScreenId::Start), nullptr);
    EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    EXPECT_EQ(context.screens.openCount(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the old screen is destroyed with its state";
}

TEST_F(ScreenSwitchTest, AFailedLoadIsToldAndTheCurrentScreenStays) {
    auto* menu = new Probe(context, ScreenId::Menu);
    menu->show();
    EXPECT_EQ(screenSwitch(menu, ScreenId::Editor), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Die Fragen fehlen."));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Wortava"));
    EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    EXPECT_EQ(context.screens.find(ScreenId::Editor), nullptr);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(ScreenSwitchTest, ClosingAWindowClosesItsScreen) {
    auto* menu = new Probe(context, ScreenId::Menu);
    menu->show();
    QPointer<Screen> alive = menu;
    menu->close();
    EXPECT_EQ(context.screens.openCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace
