// SPDX-License-Identifier: EUPL-1.2
#include "ScriptedMessageBoxes.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "platform/access/AccessSettings.h"
#include "shell/MenuScreen.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace wortava;
using State = MenuScreen::AccessState;

namespace {

// Stands in for a quiz screen or the editor: takes the pupil's name in its load step from what
// the menu handed over, as the quiz screens do.
class DummyTarget : public Screen {
public:
    // The id is handed in because this one class plays four screens: the fixture registers it for
    // Rechtschr, Gramm, Zeiten and Editor.
    DummyTarget(AppContext& context, ScreenId id)
        : Screen(context, id) {}
    // Runs when the screen is opened and copies what it finds into the static fields, because the
    // test has no pointer to the new screen and may look after it has been closed. The count tells
    // "opened once" from "not opened at all".
    void load() override {
        loadedName = arguments().learnerName;
        loadedFor = screenId();
        ++loads;
    }
    // Static, so the values outlive the screen object. SetUp() resets the name and the count but
    // not loadedFor, which keeps the id of the last load even across tests. A check of loadedFor
    // therefore says something only once a load has taken place in the same test.
    static inline QString loadedName;
    static inline ScreenId loadedFor = ScreenId::Start;
    static inline int loads = 0;
};

// A deferred deletion is just a posted event, and the test body runs outside the application's
// event loop, so such objects would linger. The null receiver delivers the pending deletions of
// all objects in this thread, after which a QPointer to a closed screen reads null.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes whichever of the fixture's screens is open and deletes it before returning. find() gives
// null for a screen that is not open, so calling this twice does no harm. A screen id newly
// registered in SetUp() has to be added to this list, or its screen stays open into the next step.
void closeAll(AppContext& context) {
    for (ScreenId id :
         {ScreenId::Menu, ScreenId::Rechtschr, ScreenId::Gramm, ScreenId::Zeiten, ScreenId::Editor})
        if (Screen* s = context.screens.find(id))
            s->close();
    flushDeletes();
}

// Types like a user: each character a key press, "\b" a backspace.
void type(QWidget* box, const QString& keys) {
    // One key at a time matters: the menu reacts to each text in between. Typing "Schulleiterin "
    // passes through the full access name before the blank arrives, which a single setText() would
    // skip. The keys go straight to the given box, whichever control has the focus.
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, QString(c));
    }
}

// Opens a fresh menu for every test, with recorded message boxes and dummy screens behind all four
// buttons. The parameterised fixtures below derive from it and count as suites of their own, so
// SetUpTestSuite() runs again for each of them.
class MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One hash for the whole suite: each costs about as much as a keystroke check.
        access = std::make_shared<const AccessSettings>(
            AccessSettings::create(QStringLiteral("Schulleiterin"), QByteArrayView("Tafelbuk")));
        // The later tests rely on this name and password unlocking the editor, so unusable
        // settings are reported here and not as a puzzling Locked state further down.
        ASSERT_TRUE(access->isUnlockable());
    }
    static void TearDownTestSuite() { access.reset(); }

    void SetUp() override {
        // Set before the menu opens, so that a message shown at any point is recorded for the test
        // to read.
        context.setMessageBoxes(&boxes);
        // The lambda captures nothing: access is static and is read when the menu is created, so a
        // menu reopened later in the test gets the same settings.
        context.screens.setFactory(ScreenId::Menu,
                                   [](wortava::AppContext& c) { return new MenuScreen(c, access); });
        // The id is captured by value, since the factory is called long after the loop variable is
        // gone.
        for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm, ScreenId::Zeiten, ScreenId::Editor})
            context.screens.setFactory(id, [id](wortava::AppContext& c) { return new DummyTarget(c, id); });
        DummyTarget::loadedName.clear();
        DummyTarget::loads = 0;
        // The cast holds because the factory registered above for this id makes a MenuScreen. A
        // test that registers another factory for Menu has to return the same type.
        menu = static_cast<MenuScreen*>(context.screens.openFirst(ScreenId::Menu));
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override { closeAll(context); }

    // Shared by all tests of a suite and handed to each menu as a shared pointer, so a menu keeps
    // its settings even after the suite lets go of them.
    static inline std::shared_ptr<const AccessSettings> access;
    // Declared before the context, which is given a pointer to it. Members are destroyed in
    // reverse order, so the recorder is still there while the context goes away.
    ScriptedMessageBoxes boxes;
    MenuScreen* menu = nullptr;
    AppContext context;
};

// Compares the window itself with its layout; the controls inside it follow in the next test.
TEST_F(MenuTest, WindowAsLaidOut) {
    EXPECT_EQ(menu->objectName(), "frmMenu");
    EXPECT_EQ(menu->windowTitle(), "Menuauswahl");
    // Twips are 1/1440 inch. At 96 dpi a pixel is 15 twips, which makes this window 669 by 535
    // pixels.
    EXPECT_EQ(menu->size(), twipsSize(10035, 8025));
    // Sizable with both boxes, not a fixed dialog.
    EXPECT_NE(menu->minimumSize(), menu->maximumSize());
    EXPECT_TRUE(menu->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(menu->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(menu->autoFillBackground());
    EXPECT_EQ(menu->palette().color(QPalette::Window), systemColor(SystemColor::ButtonFace));
}

// Goes through the controls as a table of name, place, text, font and visibility. The three rows
// marked false are what a pupil does not see at first: the password label, its box and the editor
// button.
TEST_F(MenuTest, ControlsAsLaidOut) {
    struct Row {
        const char* name;
        // Position and size in twips, held in a QRect just as a group of four numbers. They are
        // converted to pixels one by one in the geometry check below.
        QRect twips;
        QString text;
        QFont font;
        bool shown;
    };
    const QFont verdana825 = windowsFont("Verdana", 8.25, false);
    const QFont verdana825b = windowsFont("Verdana", 8.25, true);
    const QFont verdana1125b = windowsFont("Verdana", 11.25, true);
    const std::vector<Row> rows = {
        {"lbltitel", {1440, 240, 7455, 975}, "Wortava", windowsFont("Verdana", 36, true), true},
        {"lblbeschr2", {2880, 1560, 4935, 345}, "Bitte gib zuerst deinen Namen ein.", verdana1125b, true},
        {"lblbeschr",
         {2160, 2040, 6495, 255},
         "Hier kannst du auswählen, was du lernen möchtest.",
         verdana1125b,
         true},
        {"Label1", {3000, 2760, 615, 255}, "Name:", verdana825, true},
        {"txtname", {3720, 2760, 2415, 285}, "", dialogFont(), true},
        {"Label2", {2760, 3240, 855, 255}, "Kennwort:", verdana825, false},
        {"txtkennwort", {3720, 3240, 2415, 285}, "", dialogFont(), false},
        {"cmdrechtschr", {3960, 4320, 1935, 495}, "Rechtschreibung", verdana825b, true},
        {"cmdgramm", {3960, 5280, 1935, 495}, "Grammatik", verdana825b, true},
        {"cmdzeiten", {3960, 6240, 1935, 495}, "Zeitformen", verdana825b, true},
        {"cmddb", {3960, 7200, 1935, 495}, "Datenbankeditor", dialogFont(true), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Found by object name, so a renamed control fails here with its row's name in the trace.
        auto* w = menu->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(),
                  twipsRect(row.twips.x(), row.twips.y(), row.twips.width(), row.twips.height()));
        EXPECT_EQ(w->font(), row.font);
        // isVisible() is true only if the window is shown as well, so the rows marked true also
        // prove that openFirst() has shown the menu.
        EXPECT_EQ(w->isVisible(), row.shown);
        // The text is read according to the control's type. The last branch takes for granted that
        // anything neither label nor button is a line edit; a row of another type would
        // dereference null there.
        if (auto* label = qobject_cast<QLabel*>(w))
            EXPECT_EQ(label->text(), row.text);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            EXPECT_EQ(button->text(), row.text);
        else
            EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text(), row.text);
    }
    EXPECT_EQ(menu->lbltitel->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // The members are the named controls.
    EXPECT_EQ(menu->txtname, menu->findChild<QLineEdit*>("txtname"));
    EXPECT_EQ(menu->cmddb, menu->findChild<QPushButton*>("cmddb"));
}

TEST_F(MenuTest, FocusStartsInNameBoxAndTabSkipsLabelsAndHiddenControls) {
    // QApplication::focusWidget() reports a widget only for the active window, so the test has to
    // wait for activation before it asks.
    menu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    EXPECT_EQ(QApplication::focusWidget(), menu->txtname);

    // Real Tab or Shift+Tab presses from the name box, naming each control that takes the focus.
    auto tabWalk = [this](int steps, bool backward = false) {
        QStringList seen;
        // Each walk starts from the name box, whatever the walk before it left focused, so the
        // expected lists do not depend on each other.
        menu->txtname->setFocus(Qt::TabFocusReason);
        for (QWidget* w : testsupport::tabWalk(steps, backward))
            seen << (w ? w->objectName() : QStringLiteral("<none>"));
        return seen;
    };
    // Three quiz buttons and back to the name box: four steps close the ring, and the hidden
    // password box and editor button are not in it.
    EXPECT_EQ(tabWalk(4), QStringList({"cmdrechtschr", "cmdgramm", "cmdzeiten", "txtname"}));
    EXPECT_EQ(tabWalk(4, true), QStringList({"cmdzeiten", "cmdgramm", "cmdrechtschr", "txtname"}));

    menu->txtname->setText("Schulleiterin");
    // The access name brings in the password box as a fifth stop. Six steps go once round and one
    // further, so the list ends where it began, at txtkennwort.
    EXPECT_EQ(tabWalk(6), QStringList({"txtkennwort", "cmdrechtschr", "cmdgramm", "cmdzeiten", "txtname",
                                       "txtkennwort"}));
    EXPECT_EQ(tabWalk(5, true),
              QStringList({"cmdzeiten", "cmdgramm", "cmdrechtschr", "txtkennwort", "txtname"}));
    // The disabled editor button takes no focus; enabled, it sits between Grammatik and Zeitformen.
    menu->txtkennwort->setText("Tafelbuk");
    // With the editor button enabled the ring has six stops, and six steps end in the name box
    // again.
    EXPECT_EQ(tabWalk(6),
              QStringList({"txtkennwort", "cmdrechtschr", "cmdgramm", "cmddb", "cmdzeiten", "txtname"}));
    EXPECT_EQ(tabWalk(6, true),
              QStringList({"cmdzeiten", "cmddb", "cmdgramm", "cmdrechtschr", "txtkennwort", "txtname"}));
}

// One step typed into a box, and what the access controls show afterwards.
struct Step {
    enum Box { Name, Password } box;
    QString keys;
    // The state expected once all keys of this step have been typed; the states passed through on
    // the way are not compared.
    State state;
    bool editorEnabled; // kept while hidden
};

// The title doubles as the name of the generated test, so it has to be unique and made of letters,
// digits or underscores without blanks.
struct TransitionCase {
    const char* title;
    std::vector<Step> steps;
    QString passwordText;
};

// GoogleTest finds this overload through the argument's type and prints the title in its output in
// place of the raw bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* os) {
    *os << c.title;
}

class AccessTransitions : public MenuTest, public ::testing::WithParamInterface<TransitionCase> {};

// Types the steps one after another into the same menu, so each row starts from what the rows
// before it left behind, and compares the controls after every step.
TEST_P(AccessTransitions, FollowTheStateTable) {
    EXPECT_EQ(menu->accessState(), State::Hidden);
    int n = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++ << ": " << step.keys.toStdString());
        type(step.box == Step::Name ? menu->txtname : static_cast<QWidget*>(menu->txtkennwort), step.keys);
        EXPECT_EQ(menu->accessState(), step.state);
        // Enabled and visible are checked apart: a hidden editor button still has an enabled
        // state, which the next step may inherit.
        EXPECT_EQ(menu->cmddb->isEnabled(), step.editorEnabled);
        // isHidden() looks at the control's own flag and does not depend on whether the window is
        // on screen.
        EXPECT_EQ(menu->Label2->isHidden(), step.state == State::Hidden);
        EXPECT_EQ(menu->txtkennwort->isHidden(), step.state == State::Hidden);
    }
    EXPECT_EQ(menu->txtkennwort->text(), GetParam().passwordText);
    // Typing by itself must neither bring up a message nor open a screen, whatever state it leads
    // to.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(DummyTarget::loads, 0);
}

const Step::Box N = Step::Name;
const Step::Box P = Step::Password;

// The button starts out enabled though hidden, so names that never equal the access name expect
// true beside Hidden. Reaching the access name disables it, and leaving that name again keeps it
// so: in OneMoreCharacterHides "Schulleiterin" gives Locked and false, the added "x" gives Hidden
// and still false. A right password sets it to true, and that too survives hiding.
INSTANTIATE_TEST_SUITE_P(
    Menu, AccessTransitions,
    ::testing::Values(
        TransitionCase{"AccessNameShowsLocked",
                       {{N, "Schulleiteri", State::Hidden, true}, {N, "n", State::Locked, false}},
                       ""},
        TransitionCase{"OneMoreCharacterHides",
                       {{N, "Schulleiterin", State::Locked, false},
                        {N, "x", State::Hidden, false},
                        {N, "\b", State::Locked, false}},
                       ""},
        TransitionCase{"OtherLetterCase", {{N, "schulleiterin", State::Hidden, true}}, ""},
        TransitionCase{"AllCapitals", {{N, "SCHULLEITERIN", State::Hidden, true}}, ""},
        TransitionCase{"LeadingBlank", {{N, " Schulleiterin", State::Hidden, true}}, ""},
        // Typed key by key, the name passes through the access name, which disables the button.
        TransitionCase{"TrailingBlank", {{N, "Schulleiterin ", State::Hidden, false}}, ""},
        TransitionCase{"CorrectPasswordUnlocksAtOnce",
                       {{N, "Schulleiterin", State::Locked, false},
                        {P, "Tafelbu", State::Locked, false},
                        {P, "k", State::Unlocked, true}},
                       "Tafelbuk"},
        TransitionCase{"OneMoreCharacterLocksAgain",
                       {{N, "Schulleiterin", State::Locked, false},
                        {P, "Tafelbuk", State::Unlocked, true},
                        {P, "x", State::Locked, false},
                        {P, "\b", State::Unlocked, true}},
                       "Tafelbuk"},
        TransitionCase{"PasswordInOtherCase",
                       {{N, "Schulleiterin", State::Locked, false}, {P, "tafelbuk", State::Locked, false}},
                       "tafelbuk"},
        TransitionCase{"PasswordWithBlank",
                       {{N, "Schulleiterin", State::Locked, false}, {P, "Tafelbuk ", State::Locked, false}},
                       "Tafelbuk "},
        TransitionCase{"LeavingTheNameHidesAndKeepsEnabledState",
                       {{N, "Schulleiterin", State::Locked, false},
                        {P, "Tafelbuk", State::Unlocked, true},
                        {N, "\b", State::Hidden, true}},
                       "Tafelbuk"},
        TransitionCase{"RetypedNameIsLockedOverTheRightPassword",
                       {{N, "Schulleiterin", State::Locked, false},
                        {P, "Tafelbuk", State::Unlocked, true},
                        {N, "\b", State::Hidden, true},
                        {N, "n", State::Locked, false},
                        {P, "\b", State::Locked, false},
                        {P, "k", State::Unlocked, true}},
                       "Tafelbuk"},
        TransitionCase{"WrongPasswordKeptWhileHidden",
                       {{N, "Schulleiterin", State::Locked, false},
                        {P, "abc", State::Locked, false},
                        {N, "e", State::Hidden, false},
                        {N, "\b", State::Locked, false}},
                       "abc"},
        TransitionCase{"EmptyingThePasswordLocks",
                       {{N, "Schulleiterin", State::Locked, false},
                        {P, "T", State::Locked, false},
                        {P, "\b", State::Locked, false}},
                       ""}),
    [](const testing::TestParamInfo<TransitionCase>& instance) { return std::string(instance.param.title); });

// Deleting and retyping the last letter of the name hides the password box and brings it back with
// its text. The right password is in it again, yet the button stays disabled, because coming back
// by way of the name does not count as entering the password.
TEST_F(MenuTest, RetypedNameShowsOldPasswordMasked) {
    type(menu->txtname, "Schulleiterin");
    type(menu->txtkennwort, "Tafelbuk");
    type(menu->txtname, "\b");
    type(menu->txtname, "n");
    EXPECT_TRUE(menu->txtkennwort->isVisible());
    // Eight asterisks for the eight characters kept from before.
    EXPECT_EQ(menu->txtkennwort->displayText(), "********");
    EXPECT_FALSE(menu->cmddb->isEnabled());
    // Setting the same text again is no change and unlocks nothing.
    menu->txtkennwort->setText("Tafelbuk");
    EXPECT_FALSE(menu->cmddb->isEnabled());
}

TEST_F(MenuTest, PasswordBoxMasksEveryCharacterWithAsterisk) {
    type(menu->txtname, "Schulleiterin");
    EXPECT_EQ(menu->txtkennwort->echoMode(), QLineEdit::Password);
    // The widget is passed along because a style may answer differently for each widget; the
    // answer is the character's Unicode value.
    EXPECT_EQ(menu->txtkennwort->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    menu->txtkennwort),
              '*');
    // The delay is the time in milliseconds for which a typed character stays readable before it
    // is masked. Zero masks it at once.
    EXPECT_EQ(menu->txtkennwort->style()->styleHint(QStyle::SH_LineEdit_PasswordMaskDelay, nullptr,
                                                    menu->txtkennwort),
              0);
    // The blank counts as a character like the others, so five keys give five asterisks, while
    // text() still returns what was typed.
    type(menu->txtkennwort, "Ta fe");
    EXPECT_EQ(menu->txtkennwort->displayText(), "*****");
    EXPECT_EQ(menu->txtkennwort->text(), "Ta fe");
    // The name box is not masked.
    EXPECT_EQ(menu->txtname->echoMode(), QLineEdit::Normal);
}

// Tries a null settings pointer and default-constructed settings. Both must leave a working menu
// that treats the access name like any other name.
TEST_F(MenuTest, BrokenOrMissingSettingsNeverShowTheAccess) {
    // SetUp() has already opened a menu with usable settings; it has to go before the factory is
    // replaced and a menu is opened anew.
    closeAll(context);
    for (auto settings : {std::shared_ptr<const AccessSettings>(),
                          std::make_shared<const AccessSettings>(AccessSettings())}) {
        // Captured by value, so the factory holds its own share of the settings.
        context.screens.setFactory(
            ScreenId::Menu, [settings](wortava::AppContext& c) { return new MenuScreen(c, settings); });
        auto* m = static_cast<MenuScreen*>(context.screens.openFirst(ScreenId::Menu));
        ASSERT_NE(m, nullptr);
        for (const char* name : {"Schulleiterin", ""}) {
            m->txtname->setText(name);
            EXPECT_EQ(m->accessState(), State::Hidden);
        }
        // setText() reaches the box although it is hidden. Even the password that unlocks the
        // other tests must leave the button disabled here.
        m->txtkennwort->setText("Tafelbuk");
        EXPECT_FALSE(m->cmddb->isEnabled());
        // Closed within the loop, so the second round opens its own menu with the second settings.
        closeAll(context);
    }
}

// The file holds the right name and password, but other users may write to it. The name is still
// recognised, so the state is Locked and not Hidden; the password is then refused, and a message
// names the file.
TEST_F(MenuTest, AnUntrustedSystemFileShowsWhyTheEditorStaysLocked) {
    closeAll(context);
    QTemporaryDir dir;
    const QString system = dir.filePath(QStringLiteral("system.conf"));
    // Written from the suite's own settings, so the name and password typed below match its
    // contents and the permissions are what makes the difference.
    ASSERT_TRUE(access->writeFile(system, false));
    // Adds the one permission to those the file already has, leaving it readable for the load that
    // follows.
    ASSERT_TRUE(QFile::setPermissions(system, QFile::permissions(system) | QFileDevice::WriteOther));
    // The user file is named but not created, so the system file is the only one of the two that
    // exists.
    const auto settings = std::make_shared<const AccessSettings>(
        AccessSettings::load({system, dir.filePath(QStringLiteral("user.conf")), ::getuid()}));
    context.screens.setFactory(ScreenId::Menu,
                               [settings](wortava::AppContext& c) { return new MenuScreen(c, settings); });
    auto* m = static_cast<MenuScreen*>(context.screens.openFirst(ScreenId::Menu));
    ASSERT_NE(m, nullptr);
    // Leaves just the messages caused by typing the name to be counted.
    boxes.clear();
    type(m->txtname, "Schulleiterin");
    EXPECT_EQ(m->accessState(), State::Locked);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown().front().text.contains(system)) << boxes.shown().front().text.toStdString();
    type(m->txtkennwort, "Tafelbuk");
    EXPECT_EQ(m->accessState(), State::Locked);
    // The backspace and the "n" leave the access name and reach it a second time, which is when a
    // repeated message would show up.
    type(m->txtname, "\bn");
    EXPECT_EQ(boxes.shown().size(), 1u) << "said once";
}

TEST_F(MenuTest, EmptyNameIsRefusedByEveryQuizButton) {
    type(menu->txtname, "A\b"); // typed and deleted again: empty
    for (QPushButton* button : {menu->cmdrechtschr, menu->cmdgramm, menu->cmdzeiten}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Cleared for each button, so the count of one below belongs to this click alone.
        boxes.clear();
        EXPECT_TRUE(button->isEnabled());
        // click() does not move the focus. Without this line the name box could still have it from
        // before, and the focus check below would pass without the menu having done anything.
        button->setFocus(); // as a mouse click leaves it
        button->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "Bitte gib deinen Namen an.");
        EXPECT_EQ(boxes.shown()[0].caption, "Eingabe fehlt.");
        EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::Ok);
        // Asks the window and not the application, so the check works without the menu being the
        // active window.
        EXPECT_EQ(menu->focusWidget(), menu->txtname) << "the name can be typed at once";
        EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
        EXPECT_EQ(menu->txtname->text(), "");
        EXPECT_EQ(menu->accessState(), State::Hidden);
    }
    // Counted over all three clicks: none of them opened a quiz, and the menu is the one screen
    // open.
    EXPECT_EQ(DummyTarget::loads, 0);
    EXPECT_EQ(context.screens.openCount(), 1);
}

struct NameCase {
    const char* title;
    QString name;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.title;
}

class LearnerNames : public MenuTest, public ::testing::WithParamInterface<NameCase> {};

// Sends each name through all three quiz buttons. A name must arrive unchanged: not trimmed, not
// shortened and with no character replaced.
TEST_P(LearnerNames, ReachTheQuizExactlyAsTyped) {
    const struct {
        const char* button;
        ScreenId target;
    } buttons[] = {{"cmdrechtschr", ScreenId::Rechtschr},
                   {"cmdgramm", ScreenId::Gramm},
                   {"cmdzeiten", ScreenId::Zeiten}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        // Each click closes the menu, so the second and third button need a new one. The first
        // round uses the menu from SetUp().
        if (!context.screens.find(ScreenId::Menu))
            menu = static_cast<MenuScreen*>(context.screens.openFirst(ScreenId::Menu));
        // Turns null once the menu object is deleted. The plain pointer in menu cannot tell and
        // must not be used after the deletions have been flushed.
        QPointer<MenuScreen> open = menu;
        // Set as a whole, because the path of the keys does not matter here; the Tab case would
        // also move the focus if it were typed.
        menu->txtname->setText(GetParam().name);
        menu->findChild<QPushButton*>(b.button)->click();
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(DummyTarget::loadedFor, b.target);
        EXPECT_EQ(DummyTarget::loadedName, GetParam().name);
        // The menu is closed and gone; only the quiz is open.
        EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr);
        flushDeletes();
        EXPECT_TRUE(open.isNull());
        EXPECT_NE(context.screens.find(b.target), nullptr);
        // Closes the quiz as well, so the next button starts with no screen open.
        closeAll(context);
    }
}

// A single blank is a name, unlike the empty text, which the menu refuses. The long name has 40000
// characters, more than the 32767 a QLineEdit accepts by default, so it arrives whole only if the
// box has a higher limit.
INSTANTIATE_TEST_SUITE_P(Menu, LearnerNames,
                         ::testing::Values(NameCase{"OneBlank", " "}, NameCase{"BlanksAround", "  Anna  "},
                                           NameCase{"AccessName", "Schulleiterin"},
                                           NameCase{"FileNameCharacters", "a/b\\c:*?\"<>|"},
                                           NameCase{"Umlauts", "Jörg Müßig"}, NameCase{"Emoji", "Lea 😀"},
                                           NameCase{"Tab", "Ben\tSchmidt"},
                                           NameCase{"Long", QString(40000, QLatin1Char('x'))}),
                         [](const testing::TestParamInfo<NameCase>& instance) {
                             return std::string(instance.param.title);
                         });

// The quiz buttons do not care about the access state: even when unlocked, the access name is
// passed on as a pupil's name.
TEST_F(MenuTest, AccessNameWithAccessControlsShownOpensTheQuiz) {
    type(menu->txtname, "Schulleiterin");
    type(menu->txtkennwort, "Tafelbuk");
    ASSERT_EQ(menu->accessState(), State::Unlocked);
    menu->cmdgramm->click();
    EXPECT_EQ(DummyTarget::loadedFor, ScreenId::Gramm);
    EXPECT_EQ(DummyTarget::loadedName, "Schulleiterin");
}

TEST_F(MenuTest, EnterAndEscapePressNothing) {
    for (QPushButton* b : menu->findChildren<QPushButton*>()) {
        // In a Qt dialog, Return in a line edit presses the default button, and an auto-default
        // button can become that one. Both flags have to be off for the keys to press nothing.
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    }
    menu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    // Unlocked first, so that the editor button too could be pressed by mistake.
    type(menu->txtname, "Schulleiterin");
    type(menu->txtkennwort, "Tafelbuk");
    ASSERT_EQ(menu->accessState(), State::Unlocked);
    for (QLineEdit* box : {menu->txtname, menu->txtkennwort}) {
        box->setFocus();
        // Return is the main key and Enter the one on the keypad; Qt reports them as different
        // keys. Escape is tried because it closes a QDialog by default.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(box, key);
    }
    EXPECT_EQ(DummyTarget::loads, 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    EXPECT_EQ(menu->accessState(), State::Unlocked);
}

TEST_F(MenuTest, EditorButtonOpensTheEditor) {
    type(menu->txtname, "Schulleiterin");
    type(menu->txtkennwort, "Tafelbuk");
    // A real click: the pending check of the typed password is settled before the button sees it.
    QTest::mouseClick(menu->cmddb, Qt::LeftButton);
    EXPECT_EQ(DummyTarget::loadedFor, ScreenId::Editor);
    EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr);
    EXPECT_NE(context.screens.find(ScreenId::Editor), nullptr);
}

// Nothing typed may survive into the next menu. The old one is deleted first, and the new one is
// reached from the open quiz screen through screenSwitch(), not through openFirst().
TEST_F(MenuTest, ReopenedMenuStartsFromItsLayout) {
    type(menu->txtname, "Schulleiterin");
    type(menu->txtkennwort, "Tafelbuk");
    menu->cmdzeiten->click();
    flushDeletes();
    auto* again =
        static_cast<MenuScreen*>(screenSwitch(context.screens.find(ScreenId::Zeiten), ScreenId::Menu));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->txtname->text(), "");
    EXPECT_EQ(again->txtkennwort->text(), "");
    EXPECT_EQ(again->accessState(), State::Hidden);
}

} // namespace

// The hash runs off the key handler; a click right after the last key must still see the check of
// exactly the text shown, whether the worker has not begun it, is in it or is done with it.
TEST_F(MenuTest, AClickRightAfterTheLastKeyActsOnTheCheckOfTheTextShown) {
    // How far the worker has got with the text shown when the click comes: still held in the text
    // before it, in the middle of it, or finished with a result the window has not yet received.
    enum class Worker { NotBegun, Checking, DoneNotDelivered };
    struct Case {
        const char* name;
        Worker worker;
        const char* typed;
        bool opens;
    };
    const Case cases[] = {
        {"not begun, right", Worker::NotBegun, "Tafelbuk", true},
        {"not begun, wrong", Worker::NotBegun, "Tafelbux", false},
        {"checking, right", Worker::Checking, "Tafelbuk", true},
        {"checking, wrong", Worker::Checking, "Tafelbux", false},
        {"done, right", Worker::DoneNotDelivered, "Tafelbuk", true},
        {"done, wrong", Worker::DoneNotDelivered, "Tafelbux", false},
        // The right password, then one key more: the earlier success must not let it through.
        {"one key too many", Worker::DoneNotDelivered, "Tafelbukk", false},
    };
    // The matcher runs on the worker or on the window's thread; comparing with this id tells
    // which.
    const Qt::HANDLE windowThread = QThread::currentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new menu for each case, so that no result or worker of the case before plays a part.
        closeAll(context);
        menu = static_cast<MenuScreen*>(context.screens.openFirst(ScreenId::Menu));
        ASSERT_NE(menu, nullptr);
        DummyTarget::loads = 0;
        const QByteArray typed(c.typed);
        // The text at which the worker is stopped. For "Tafelbuk" not yet begun it is "Tafelbu",
        // one key short; in the cases that check the text shown it is the whole text.
        const QByteArray held = c.worker == Worker::NotBegun ? typed.left(typed.size() - 1) : typed;
        // One-way signals between the threads: entered says the worker has reached the held text,
        // release lets it go on, and lastDone says the full text has been checked.
        std::latch entered(1), release(1), lastDone(1);
        std::atomic<bool> hashedOnKey = false;
        menu->setPasswordMatcher([&](QByteArrayView pw) {
            const bool onWindow = QThread::currentThreadId() == windowThread;
            const bool match = access->matchesPasswordUtf8(pw);
            // On the window's thread only the final text is let pass, since the click may have to
            // check that one itself. A shorter text there can come only from a key's handler.
            if (onWindow && pw != typed)
                hashedOnKey = true;
            // Stops the worker alone. The window's thread must run on, because it types the last
            // key and makes the click while the worker is held. Shorter texts such as "Ta" pass
            // without a stop.
            if (!onWindow && pw == held && c.worker != Worker::DoneNotDelivered) {
                entered.count_down();
                release.wait();
            }
            if (pw == typed)
                lastDone.count_down();
            return match;
        });
        type(menu->txtname, "Schulleiterin");
        std::thread releaser;
        if (c.worker == Worker::NotBegun) {
            type(menu->txtkennwort, QString::fromLatin1(held));
            entered.wait(); // the worker is busy with the text before the last key
            // The last key arrives while the worker is still held, so the check of the full text
            // cannot have begun there.
            type(menu->txtkennwort, QString::fromLatin1(typed.right(1)));
        } else {
            type(menu->txtkennwort, QString::fromLatin1(typed));
            if (c.worker == Worker::Checking) {
                entered.wait(); // the worker is in the hash of the text shown
                // Let go before or after the click begins to wait for it: either way is right.
                releaser = std::thread([&] { release.count_down(); });
            } else
                lastDone.wait(); // its result is queued behind the click
        }
        // The box already shows the full text, eight or nine asterisks, so the click has to be
        // judged by that text.
        EXPECT_EQ(menu->txtkennwort->displayText(), QString(typed.size(), QLatin1Char('*')));
        QTest::mouseClick(menu->cmddb, Qt::LeftButton);
        // Released only after the click has returned. The click must therefore find its answer
        // while the worker is held; if it waited for the worker, the test would hang here.
        if (c.worker == Worker::NotBegun)
            release.count_down();
        // Only the Checking cases start this thread. It must be joined before it goes out of
        // scope, as destroying a joinable std::thread ends the program.
        if (releaser.joinable())
            releaser.join();
        EXPECT_FALSE(hashedOnKey) << "a key's handler ran the hash";
        // The three checks belong together: either the editor was loaded once and took the menu's
        // place, or nothing was loaded and the menu is still open.
        EXPECT_EQ(DummyTarget::loads, c.opens ? 1 : 0);
        EXPECT_EQ(context.screens.find(ScreenId::Editor) != nullptr, c.opens);
        EXPECT_EQ(context.screens.find(ScreenId::Menu) == nullptr, c.opens);
        // The menu's worker may still be in the matcher, which uses this case's locals: the menu (and
        // with it the worker) goes before they do.
        closeAll(context);
    }
}
