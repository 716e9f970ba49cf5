// SPDX-License-Identifier: EUPL-1.2
#include "editor/EditorScreen.h"
#include "editor/PicturePreview.h"
#include "editor/QuizTextFit.h"
#include "editor_fixture.h"

#include "ScriptedMessageBoxes.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "quiz/QuizScreen.h"
#include "quiz/QuizVariant.h"
#include "store/StoreError.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace wortava;
using editortest::Row;
using editortest::tagged;
using testsupport::typeInto;

namespace {

// Drives the editor screen through its own widgets and checks the result in three places: the text
// boxes, the record cursor Adodc1, and the database file, which is read again from disk. Each test
// starts with a fresh database in a temporary folder: three grammar records, two spelling records
// and an empty tenses table. open() loads and shows the editor, run() replays clicks, and the
// scripted message boxes record each question and supply the answer. The editor and the menu work
// on the fixture's context, so closeAll() has to delete them before the fixture goes.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test works on a path
        // that does not exist.
        ASSERT_TRUE(dir.isValid());
        // Set before a screen exists, so that even a question raised early gets a scripted answer.
        // A real modal box would wait for a person and stop the run.
        context.setMessageBoxes(&boxes);
        context.workingFolder = dir.path();
        // Gives cmdback something to open: a plain Screen under the menu's id. The tests ask only
        // whether context.screens.find() returns one.
        context.screens.setFactory(ScreenId::Menu,
                                   [](wortava::AppContext& c) { return new Screen(c, ScreenId::Menu); });
        // The ids differ from the tags, so a box that showed the key would be noticed. The third
        // list is empty on purpose: the cases that choose the tenses table count on finding no
        // record there.
        path = editortest::makeDatabase(dir.path(), {tagged(101, "G1"), tagged(102, "G2"), tagged(103, "G3")},
                                        {tagged(201, "R1"), tagged(202, "R2")}, {});
    }

    // The fixture holds the editor only through a QPointer, which deletes nothing. The screens
    // therefore have to go here, while context and boxes are still alive.
    void TearDown() override { closeAll(); }

    // Also called inside tests that run a table of cases, before the database is built anew, so
    // that no editor from the case before is still working on the old file.
    void closeAll() {
        // If the screen has already deleted itself, the QPointer is null and the delete does
        // nothing.
        delete editor.data();
        // The loop ends because a deleted screen is no longer returned by find(). It also copes
        // with more than one menu left over from a test.
        while (Screen* menu = context.screens.find(ScreenId::Menu))
            delete menu;
        // Objects given to deleteLater() wait for an event loop, and none runs here. Sending the
        // DeferredDelete events by hand destroys them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates, loads and shows an editor on the current database. An earlier editor is not
    // deleted, only forgotten, so a test that opens several calls closeAll() in between. Because
    // load() throws when the database cannot be used, the tests for a failing load create their
    // screen themselves.
    EditorScreen* open(EditorScreen::DatabaseResolver resolver = {}) {
        // An empty resolver selects the constructor that finds the database in its own way;
        // passing one lets a test change what was found, for instance to make it read-only.
        editor = resolver ? new EditorScreen(context, std::move(resolver)) : new EditorScreen(context);
        editor->load();
        editor->show();
        return editor;
    }

    // The five boxes in column order, "Bild" last.
    QStringList shown() const {
        return {editor->txtfrage->text(), editor->txtfalsch->text(), editor->txtrichtig->text(),
                editor->txtschwierigkeit->text(), editor->txtnummer->text()};
    }

    // Flattens a row for comparison with shown(). A null column turns into a null QString, which
    // Qt treats as equal to an empty one, so this comparison cannot tell NULL from empty text.
    // Tests that care about the difference compare the rows read from the file.
    static QStringList columnsOf(const Row& row) {
        QStringList out;
        for (const auto& v : row.columns)
            out << v.value_or(QString());
        return out;
    }

    // One letter per click: v vor, z zurück, n neu, d delete (OK), g/r/t the three options.
    void run(const std::string& clicks) {
        for (char c : clicks) {
            switch (c) {
            case 'v':
                editor->cmdvor->click();
                break;
            case 'z':
                editor->cmdzuruck->click();
                break;
            case 'n':
                editor->cmdneu->click();
                break;
            case 'd':
                // The answer has to be in place before the click, because the question is asked
                // and answered inside click().
                boxes.setNextAnswer(MessageAnswer::Ok);
                editor->cmdloeschen->click();
                break;
            case 'g':
                editor->optgramm->click();
                break;
            case 'r':
                editor->optrecht->click();
                break;
            case 't':
                editor->optzeiten->click();
                break;
            default:
                // FAIL() returns from run() alone: the remaining clicks are dropped and the test
                // is marked as failed, but the caller carries on.
                FAIL() << "unknown click " << c;
            }
        }
    }

    QTemporaryDir dir;
    QString path;
    // Declared before context, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the boxes outlive the context.
    ScriptedMessageBoxes boxes;
    // Becomes null by itself once the screen is destroyed, for example after cmdback. Tests use
    // this to see whether the editor is really gone.
    QPointer<EditorScreen> editor;
    AppContext context;
};

TEST_F(EditorTest, LayoutMatchesTheDesign) {
    open();
    EXPECT_EQ(editor->objectName(), "frmEditor");
    EXPECT_EQ(editor->windowTitle(), "Datenbank Editor");
    // Sizes are given in twips, 15 to a pixel at 96 dpi: 10635 / 15 = 709 and 8280 / 15 = 552
    // pixels.
    EXPECT_EQ(editor->size(), QSize(10635 / 15, 8280 / 15));
    EXPECT_NE(editor->minimumSize(), editor->maximumSize()) << "the window is resizable";

    // One expected control: the object name it is looked up by, its text once the first grammar
    // record is shown, and its place in twips within the window.
    struct Control {
        const char* name;
        QString text;
        QRect twips;
    };
    const Control controls[] = {
        {"lbltitel", "Datenbankeditor", {1920, 360, 5535, 855}},
        {"lblindex", "Bildname", {840, 2280, 735, 255}},
        {"Label1", "Frage", {1680, 2280, 2295, 255}},
        {"Label2", "Falsche Antwort", {4200, 2280, 1575, 255}},
        {"Label3", "Richtige Antwort", {5880, 2280, 1455, 255}},
        {"Label4", "Schwierigkeitsgrad", {7440, 2280, 1455, 255}},
        {"txtnummer", "bild_G1", {840, 2640, 735, 285}},
        {"txtfrage", "G1", {1680, 2640, 2415, 285}},
        {"txtfalsch", "G1 falsch", {4200, 2640, 1575, 285}},
        {"txtrichtig", "G1 richtig", {5880, 2640, 1575, 285}},
        {"txtschwierigkeit", "leicht", {7560, 2640, 1215, 285}},
        {"cmdneu", "Neuer Datensatz", {2160, 3480, 1815, 375}},
        {"cmdloeschen", "Datensatz löschen", {4320, 3480, 1815, 375}},
        {"cmdzuruck", "<<zurück", {2160, 3960, 1815, 375}},
        {"cmdvor", "vorwärts>>", {4320, 3960, 1815, 375}},
        {"optgramm", "", {6360, 3480, 255, 255}},
        {"lblgrammatik", "Grammatiktabelle", {6720, 3480, 1815, 255}},
        {"optrecht", "", {6360, 3960, 255, 255}},
        {"lblrecht", "Rechtschreibungstabelle", {6720, 3960, 1815, 255}},
        {"optzeiten", "", {6360, 4440, 255, 255}},
        {"Label5", "Zeiten", {6720, 4440, 1815, 255}},
        {"cmdback", "zurück zum Menu", {5880, 5760, 2055, 255}},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        // Looked up as a plain QWidget, so that one loop serves labels, line edits and buttons
        // alike. The text is then read through the Qt property "text", which they have in common
        // although their C++ base class has no such getter.
        auto* w = editor->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // Each value is divided on its own. For lbltitel, {1920, 360, 5535, 855} becomes {128, 24,
        // 369, 57}.
        EXPECT_EQ(w->geometry(),
                  QRect(c.twips.x() / 15, c.twips.y() / 15, c.twips.width() / 15, c.twips.height() / 15));
        EXPECT_EQ(w->property("text").toString(), c.text);
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(editor->lbltitel->font().bold());
    EXPECT_DOUBLE_EQ(editor->lbltitel->font().pointSizeF(), 26.25);
    EXPECT_TRUE(editor->lbltitel->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(editor->Label1->font().bold());
    EXPECT_FALSE(editor->lblschreibschutz->isVisible()) << "a writable database needs no line";
    EXPECT_TRUE(editor->lbllaenge->text().isEmpty());
}

TEST_F(EditorTest, OpensOnTheFirstGrammarRecordWithNoOptionAndTheFocusOnBack) {
    open();
    EXPECT_EQ(shown(), columnsOf(tagged(101, "G1")));
    EXPECT_NE(editor->txtnummer->text(), "101") << "the key column is never shown";
    // The grammar table is loaded although no option is checked, so the option buttons alone do
    // not tell which table is shown. The cursor's record source does.
    EXPECT_EQ(editor->Adodc1.recordSource(), store::QuestionTable::Grammatik);
    EXPECT_EQ(editor->Adodc1.absolutePosition(), 1);
    for (QRadioButton* option : {editor->optgramm, editor->optrecht, editor->optzeiten})
        EXPECT_FALSE(option->isChecked()) << option->objectName().toStdString();
    // QApplication::focusWidget() is null until a window of the application is active, so the test
    // has to wait for the activation before it asks.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_EQ(QApplication::focusWidget(), editor->cmdback);
    // QLineEdit::setText() leaves the caret at the end, which would scroll a long text out of
    // sight. A caret at 0 shows that the editor moved it back, here after loading and below after
    // a move to the next record.
    EXPECT_EQ(editor->txtfrage->cursorPosition(), 0) << "a long question shows its beginning";
    editor->cmdvor->click();
    EXPECT_EQ(editor->txtfalsch->cursorPosition(), 0);
    EXPECT_TRUE(editor->Adodc1.mode() == store::OpenMode::ReadWrite);
}

// The options have no caption; a screen reader names each after the label beside it.
TEST_F(EditorTest, EachTableOptionIsNamedAndLabelledByTheLabelBesideIt) {
    open();
    const std::pair<QRadioButton*, Label*> options[] = {{editor->optgramm, editor->lblgrammatik},
                                                        {editor->optrecht, editor->lblrecht},
                                                        {editor->optzeiten, editor->Label5}};
    for (const auto& [option, label] : options) {
        // Asks for the node a screen reader would see. As the option's own text is empty, a name
        // equal to the label's text can come only from the link between the two.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(option);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(option->text().isEmpty()) << "no caption of its own";
        EXPECT_EQ(node->text(QAccessible::Name), label->text());
        const auto labels = node->relations(QAccessible::Label);
        // Exactly one label may be linked. With none the option would be nameless, and with a
        // second it would be unclear which one names it.
        ASSERT_EQ(labels.size(), 1) << label->text().toStdString();
        EXPECT_EQ(labels.front().first->object(), label);
    }
    EXPECT_EQ(editor->lblgrammatik->text(), QStringLiteral("Grammatiktabelle"));
}

TEST_F(EditorTest, TabAndShiftTabVisitEveryControlOfTheTabOrderAndSpaceChoosesATable) {
    open();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    ASSERT_EQ(QApplication::focusWidget(), editor->cmdback);
    // The order in which Tab moves, starting from the control that has the focus at opening. It
    // does not follow the layout: txtfrage comes after cmdneu, and txtnummer stands between two
    // option buttons.
    const QList<QWidget*> order = {
        editor->cmdback,  editor->txtfalsch,   editor->txtrichtig, editor->txtschwierigkeit, editor->cmdneu,
        editor->txtfrage, editor->cmdloeschen, editor->cmdzuruck,  editor->cmdvor,           editor->optgramm,
        editor->optrecht, editor->txtnummer,   editor->optzeiten};
    // Twice round, so that stops lost after the first visit of an option button show. "Bild wählen …"
    // is a stop only while the spelling table is chosen.
    const auto expectWalks = [](const QList<QWidget*>& stops, const std::string& when) {
        // With the 13 stops at opening this makes 26 presses. The focus starts on the first stop,
        // so the first press reaches the second: 12 stops to the end of round one, 13 for round
        // two, and one more to land on the first again, 26 in all.
        const int presses = 2 * static_cast<int>(stops.size());
        EXPECT_EQ(testsupport::tabWalk(presses), stops.mid(1) + stops + QList<QWidget*>{stops.first()})
            << when;
        // The forward walk ended on the first stop, so Shift+Tab goes to the last one next. The
        // reversed list, taken twice, is therefore the whole expectation, and the focus is back on
        // the first stop afterwards.
        QList<QWidget*> backward(stops.rbegin(), stops.rend());
        EXPECT_EQ(testsupport::tabWalk(presses, true), backward + backward) << when;
    };
    expectWalks(order, "at opening");

    // With one option chosen, the other two are still stops of their own.
    for (QRadioButton* option : {editor->optrecht, editor->optzeiten, editor->optgramm}) {
        // The option gets the focus and is chosen with the space bar, as a keyboard user would do
        // it, not with click(). Grammar comes last in the loop, which is why G1 is expected after
        // it.
        option->setFocus(Qt::TabFocusReason);
        QTest::keyClick(option, Qt::Key_Space);
        EXPECT_TRUE(option->isChecked()) << option->objectName().toStdString();
        EXPECT_EQ(editor->Adodc1.recordSource(),
                  option == editor->optrecht    ? store::QuestionTable::Rechtschreibung
                  : option == editor->optzeiten ? store::QuestionTable::Zeiten
                                                : store::QuestionTable::Grammatik);
        // expectWalks() assumes that the focus is on the first stop, and the option just chosen
        // has it now.
        editor->cmdback->setFocus(Qt::TabFocusReason);
        expectWalks(option == editor->optrecht ? order + QList<QWidget*>{editor->picture->cmdbild} : order,
                    "after choosing " + option->objectName().toStdString());
    }
    EXPECT_EQ(shown(), columnsOf(tagged(101, "G1")));
}

// 200 characters from "<word>" to "ENDE", far wider than any of the editor's boxes.
QString longText(const QString& word) {
    // Filled up in steps of five characters and then cut, so the length does not depend on the
    // word. "FrageG1" has 7 characters, grows to 197 after 38 steps, is cut to 195 and gets the
    // five of " ENDE", which makes 200.
    QString text = word;
    while (text.size() < 195)
        text += QStringLiteral(" lang");
    return text.left(195) + QStringLiteral(" ENDE");
}

// A text wider than the quiz shows it gets a line under the boxes; nothing is asked or refused.
TEST_F(EditorTest, TextsWiderThanTheQuizBoxesGetAHintUnderTheBoxes) {
    const QString question = longText("Wer bringt an Weihnachten die Geschenke");
    const QString word = "Donaudampfschifffahrtsgesellschaftskapitän";
    // The box is a pointer to member, because the cases are listed before an editor is there to
    // take a box from.
    struct Case {
        const char* what;
        QLineEdit* EditorScreen::*box;
        QString text;
        QString hint; // its start; empty: no hint
    };
    const Case cases[] = {
        {"a short question", &EditorScreen::txtfrage, "Wie heißt das?", ""},
        {"a long question", &EditorScreen::txtfrage, question, "Frage ist für das Quiz zu lang: etwa "},
        {"one long word as an answer: broken inside the word", &EditorScreen::txtrichtig, word, ""},
        {"an answer too long for the smallest size", &EditorScreen::txtfalsch, longText("Falsch"),
         "Falsche Antwort ist für den Knopf im Quiz zu lang, auch in der kleinsten Schrift."},
        {"a long right answer", &EditorScreen::txtrichtig, longText("Richtig"), "Richtige Antwort ist für"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(editor->*c.box, c.text);
        const QString hint = editor->lbllaenge->text();
        if (c.hint.isEmpty())
            EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
        else
            EXPECT_TRUE(hint.startsWith(c.hint)) << hint.toStdString();
        // The short text has to clear the hint, and it also leaves the box fitting, so the next
        // case starts without a hint from this one.
        typeInto(editor->*c.box, "kurz");
        EXPECT_TRUE(editor->lbllaenge->text().isEmpty()) << "gone once the text fits";
    }
    EXPECT_TRUE(boxes.shown().empty());

    // The count: part of the question, of all its characters; the tenses' box is wider.
    typeInto(editor->txtfrage, question);
    const QRegularExpression count("etwa (\\d+) von (\\d+) Zeichen sichtbar\\.$");
    // Returns how many characters the hint says are visible, and checks that its total is the
    // length of the whole question. If the hint does not match, the number is 0 and the
    // comparisons below fail too.
    const auto visible = [&] {
        const QRegularExpressionMatch m = count.match(editor->lbllaenge->text());
        EXPECT_TRUE(m.hasMatch()) << editor->lbllaenge->text().toStdString();
        EXPECT_EQ(m.captured(2).toInt(), question.size());
        return m.captured(1).toInt();
    };
    const int grammar = visible();
    // A range and not an exact number, as the width of the characters depends on the font the
    // machine provides.
    EXPECT_GT(grammar, 20);
    EXPECT_LT(grammar, 60);
    editor->cmdvor->click(); // stored as typed
    EXPECT_EQ(editortest::readTable(path, "grammatik")[0].columns[0], question);
    // The tenses table is empty, so a new record is needed before the question can be typed. The
    // same text must now show more characters than in the grammar table.
    editor->optzeiten->click();
    editor->cmdneu->click();
    typeInto(editor->txtfrage, question);
    EXPECT_GT(visible(), grammar);
}

TEST_F(EditorTest, LongTextsShowTheirBeginningAfterEveryMove) {
    // Builds a record whose five columns are each 200 characters long and begin with a word of
    // their own plus the tag, such as "FalschG1". A column shown in the wrong box, or a box
    // scrolled away from its start, is then noticed.
    const auto longRow = [](std::int64_t id, const QString& tag) {
        Row r{id, {}};
        const char* words[] = {"Frage", "Falsch", "Richtig", "Grad", "Bild"};
        for (std::size_t i = 0; i < r.columns.size(); ++i)
            r.columns[i] = longText(QString::fromLatin1(words[i]) + tag);
        return r;
    };
    // Replaces the database from SetUp() before the editor opens it. This one has no third grammar
    // record, and its spelling table holds a single row.
    path =
        editortest::makeDatabase(dir.path(), {longRow(101, "G1"), longRow(102, "G2")}, {longRow(201, "R1")});
    open();
    const auto expectBeginnings = [&](const QString& tag, const std::string& when) {
        const std::pair<QLineEdit*, const char*> edits[] = {{editor->txtfrage, "Frage"},
                                                            {editor->txtfalsch, "Falsch"},
                                                            {editor->txtrichtig, "Richtig"},
                                                            {editor->txtschwierigkeit, "Grad"},
                                                            {editor->txtnummer, "Bild"}};
        for (const auto& [box, word] : edits) {
            // The whole text must be in the box, otherwise a text cut short would pass the checks
            // below. A failure leaves only this lambda, not the test.
            ASSERT_EQ(box->text().size(), 200) << when;
            const QString shown = testsupport::visibleText(box);
            EXPECT_TRUE(shown.startsWith(QString::fromLatin1(word) + tag))
                << when << ", " << box->objectName().toStdString() << " shows \"" << shown.toStdString()
                << '"';
            // "ENDE" are the last characters of each text. If they were visible the box would be
            // showing the end, or would be wide enough for all 200 characters, and the check of
            // the beginning would prove nothing.
            EXPECT_FALSE(shown.contains(QStringLiteral("ENDE"))) << when;
        }
    };
    expectBeginnings("G1", "at opening");
    run("v");
    expectBeginnings("G2", "after vorwärts");
    run("z");
    expectBeginnings("G1", "after zurück");
    run("r");
    expectBeginnings("R1", "after choosing a table");
    // What the teacher scrolled to stays while typing; the next record starts at its beginning.
    run("g");
    editor->txtfrage->setFocus();
    editor->txtfrage->end(false);
    // Makes sure that the box really is scrolled to its end. Without this the check after the next
    // move would pass even if the editor did not reset anything.
    EXPECT_TRUE(testsupport::visibleText(editor->txtfrage).contains(QStringLiteral("ENDE")));
    run("v");
    expectBeginnings("G2", "after a move from a box scrolled to its end");
}

// One click sequence for run() and the state expected after it. position counts from 1 and is
// kAfterLast when there is no record. count includes a new record that is not yet stored, while
// stored counts the file alone: after "n" on three records these are position 4, count 4 and
// stored 3.
struct NavigationCase {
    const char* name;
    std::string clicks;
    const char* frage; // the Frage box afterwards, "" for an empty record
    int position;
    int count;
    int stored; // rows of the shown table in the file
};

// Replays click sequences, each on a fresh database, and compares the cursor with the file. Back
// wraps from the first record to the last, while forward stops at the last. After a delete the
// last record is shown: "vdz" goes to G2, deletes it, shows G3 as 2 of 2 and steps back to G1. A
// new record left untyped disappears at the next move, so "dddnv" ends with an empty table again.
TEST_F(EditorTest, NavigationAddDeleteAndTableSwitch) {
    constexpr int kAfterLast = store::RecordCursor::kAfterLast;
    const NavigationCase cases[] = {
        {"opening", "", "G1", 1, 3, 3},
        {"forward", "v", "G2", 2, 3, 3},
        {"forward on the last keeps the last", "vvv", "G3", 3, 3, 3},
        {"forward past the end again and again", "vvvvv", "G3", 3, 3, 3},
        {"back on the first goes to the last", "z", "G3", 3, 3, 3},
        {"back from the last", "zz", "G2", 2, 3, 3},
        {"back around twice", "zzzz", "G3", 3, 3, 3},
        {"add shows an empty record at the end", "n", "", 4, 4, 3},
        {"add then forward without typing stores nothing", "nv", "G3", 3, 3, 3},
        {"add then back without typing stores nothing", "nz", "G3", 3, 3, 3},
        {"add twice without typing stores nothing", "nn", "", 4, 4, 3},
        {"delete the first shows the last", "d", "G3", 2, 2, 2},
        {"delete the first, forward", "dv", "G3", 2, 2, 2},
        {"delete the first, back", "dz", "G2", 1, 2, 2},
        {"delete the middle shows the last", "vd", "G3", 2, 2, 2},
        {"delete the middle, forward", "vdv", "G3", 2, 2, 2},
        {"delete the middle, back", "vdz", "G1", 1, 2, 2},
        {"delete the last shows the new last", "vvd", "G2", 2, 2, 2},
        {"delete the last, forward", "vvdv", "G2", 2, 2, 2},
        {"delete the last, back", "vvdz", "G1", 1, 2, 2},
        {"delete then back on the first", "dzz", "G3", 2, 2, 2},
        {"delete a new record before it is stored", "nd", "G3", 3, 3, 3},
        {"delete everything", "ddd", "", kAfterLast, 0, 0},
        {"delete everything, then navigate", "dddvzd", "", kAfterLast, 0, 0},
        {"delete everything, then add", "dddn", "", 1, 1, 0},
        {"delete everything, add, forward", "dddnv", "", kAfterLast, 0, 0},
        {"table switch shows its first record", "vr", "R1", 1, 2, 2},
        {"back after a table switch", "rz", "R2", 2, 2, 2},
        {"forward after a table switch", "rvv", "R2", 2, 2, 2},
        {"grammar right after opening reloads", "g", "G1", 1, 3, 3},
        {"grammar again after moving reloads", "gvg", "G1", 1, 3, 3},
        {"switch back to grammar", "vvrg", "G1", 1, 3, 3},
        {"add then switch", "nr", "R1", 1, 2, 2},
        {"empty table", "t", "", kAfterLast, 0, 0},
        {"empty table ignores navigation and delete", "tvzd", "", kAfterLast, 0, 0},
        {"empty table takes a new record", "tn", "", 1, 1, 0},
        {"empty table, new record, forward", "tnv", "", kAfterLast, 0, 0},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old editor has to let go of the file before a new database is built in the same
        // folder.
        closeAll();
        path = editortest::makeDatabase(dir.path(), {tagged(101, "G1"), tagged(102, "G2"), tagged(103, "G3")},
                                        {tagged(201, "R1"), tagged(202, "R2")}, {});
        boxes.clear();
        open();
        run(c.clicks);
        EXPECT_EQ(editor->txtfrage->text(), QString::fromUtf8(c.frage));
        EXPECT_EQ(editor->Adodc1.absolutePosition(), c.position);
        EXPECT_EQ(editor->Adodc1.recordCount(), c.count);
        // The table name comes from the cursor, not from the case, so stored refers to the table
        // shown at the end. For "nr" that is the spelling table with its 2 rows.
        const QString table = store::tableName(editor->Adodc1.recordSource());
        EXPECT_EQ(static_cast<int>(editortest::readTable(path, table.toLatin1().constData()).size()),
                  c.stored);
        // Only the delete questions were asked; nothing failed.
        for (const auto& box : boxes.shown())
            EXPECT_EQ(box.caption, "Löschen?") << box.text.toStdString();
        // With no record the boxes refuse typing; on a record they take it.
        EXPECT_EQ(editor->txtfrage->isReadOnly(), c.count == 0 || c.position < 1);
    }
}

// Puts the same question twice on the second record. After Cancel the position, the boxes and the
// file are as before; after OK the row is gone from the file and the last record, G3, is shown.
TEST_F(EditorTest, DeleteAsksAndOnlyOkDeletes) {
    open();
    editor->cmdvor->click();
    boxes.setNextAnswer(MessageAnswer::Cancel);
    editor->cmdloeschen->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Wollen Sie den Datensatz wirklich löschen?");
    EXPECT_EQ(boxes.shown()[0].caption, "Löschen?");
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(editor->Adodc1.absolutePosition(), 2);
    EXPECT_EQ(shown(), columnsOf(tagged(102, "G2")));
    EXPECT_EQ(editortest::readTable(path, "grammatik").size(), 3u);

    boxes.setNextAnswer(MessageAnswer::Ok);
    editor->cmdloeschen->click();
    const auto rows = editortest::readTable(path, "grammatik");
    EXPECT_EQ(rows, (std::vector<Row>{tagged(101, "G1"), tagged(103, "G3")}));
    EXPECT_EQ(shown(), columnsOf(tagged(103, "G3")));
}

TEST_F(EditorTest, NewRecordIsStoredWithWhatWasTypedAndEmptyBoxesAsNull) {
    open();
    editor->cmdneu->click();
    // All five boxes are empty, the picture name included: nothing is carried over from the record
    // shown before.
    EXPECT_EQ(shown(), QStringList(5, QString()));
    EXPECT_FALSE(editor->txtfrage->isReadOnly());
    typeInto(editor->txtfrage, "Wie heißt der Plural von „Haus“?");
    typeInto(editor->txtrichtig, "Häuser");
    typeInto(editor->txtnummer, "haus");
    editor->cmdvor->click();

    const auto rows = editortest::readTable(path, "grammatik");
    ASSERT_EQ(rows.size(), 4u);
    const Row& added = rows.back();
    EXPECT_EQ(added.columns[0], "Wie heißt der Plural von „Haus“?");
    // Boxes left empty are stored as NULL, not as empty text. The file has to be checked for this,
    // because on the screen both look the same.
    EXPECT_EQ(added.columns[1], std::nullopt);
    EXPECT_EQ(added.columns[2], "Häuser");
    EXPECT_EQ(added.columns[3], std::nullopt);
    EXPECT_EQ(added.columns[4], "haus");
    // Forward from the last record stays on it, so the new record, now stored, is still shown as
    // number 4.
    EXPECT_EQ(editor->Adodc1.absolutePosition(), 4);
    EXPECT_EQ(editor->txtrichtig->text(), "Häuser");
    // The empty "falsche Antwort" was asked about; the default answer, Ja, stored the record.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::YesNo);
}

TEST_F(EditorTest, EditedBoxIsStoredAtTheNextMoveAndClearedBoxBecomesNull) {
    open();
    // Two edits in one record, one with new text and one emptied. Comparing the whole row
    // afterwards also shows that the three untouched columns kept their values.
    typeInto(editor->txtfalsch, "neu falsch");
    typeInto(editor->txtschwierigkeit, "");
    editor->cmdvor->click();
    EXPECT_EQ(shown(), columnsOf(tagged(102, "G2")));
    const auto rows = editortest::readTable(path, "grammatik");
    Row expected = tagged(101, "G1");
    expected.columns[1] = QStringLiteral("neu falsch");
    expected.columns[3] = std::nullopt;
    EXPECT_EQ(rows.front(), expected);
    // Going back reads the record into the boxes again, so the text seen now has been through a
    // store and not just stayed in the box.
    editor->cmdzuruck->click();
    EXPECT_EQ(editor->txtfalsch->text(), "neu falsch");
}

// A change still pending in a box reaches the table it was typed in, however the editor is left.
TEST_F(EditorTest, PendingEditIsStoredOnTableSwitchBackAndClose) {
    // One way of leaving the editor or its table. After some of them the editor is destroyed, so
    // the checks that follow look at the file and the message boxes and not at the screen.
    struct Case {
        const char* name;
        std::function<void(EditorScreen*)> leave;
    };
    const Case cases[] = {
        {"switch to rechtschreibung", [](EditorScreen* e) { e->optrecht->click(); }},
        {"switch to zeiten", [](EditorScreen* e) { e->optzeiten->click(); }},
        {"reload grammatik", [](EditorScreen* e) { e->optgramm->click(); }},
        {"back to the menu", [](EditorScreen* e) { e->cmdback->click(); }},
        {"close the window", [](EditorScreen* e) { EXPECT_TRUE(e->close()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeAll();
        path = editortest::makeDatabase(dir.path(), {tagged(101, "G1"), tagged(102, "G2")},
                                        {tagged(201, "R1")}, {});
        boxes.clear();
        open();
        // The edit is made on the second record. An edit written to the first row instead would
        // show up in the comparison with G1 below.
        editor->cmdvor->click();
        typeInto(editor->txtfrage, "geändert");
        c.leave(editor);
        // Going back to the menu or closing hands the screen over for later deletion. It is
        // destroyed here, before the file is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(boxes.shown().empty());
        const auto grammatik = editortest::readTable(path, "grammatik");
        ASSERT_EQ(grammatik.size(), 2u);
        EXPECT_EQ(grammatik[1].columns[0], "geändert");
        EXPECT_EQ(grammatik[0], tagged(101, "G1"));
        // The edit was typed in the grammar table. After a switch to the spelling table its row
        // must be unchanged, so the record is stored before the new table replaces the old one.
        EXPECT_EQ(editortest::readTable(path, "rechtschreibung"), std::vector<Row>{tagged(201, "R1")});
    }
}

TEST_F(EditorTest, NewRecordPendingOnCloseIsStored) {
    open();
    editor->cmdneu->click();
    typeInto(editor->txtfrage, "zuletzt");
    // Both answers are empty, so closing asks whether to store the record. No answer was set, so
    // the scripted default, Ja, applies and the window may close.
    EXPECT_TRUE(editor->close());
    const auto rows = editortest::readTable(path, "grammatik");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().columns[0], "zuletzt");
}

TEST_F(EditorTest, BackSwitchesToTheMenuAndClosesTheEditor) {
    open();
    editor->cmdback->click();
    // The editor is destroyed only when its deferred deletion is carried out; until then the
    // QPointer would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(context.screens.find(ScreenId::Menu), nullptr);
    EXPECT_TRUE(editor.isNull());
}

TEST_F(EditorTest, OptionStaysCheckedAndTheChosenTableIsShown) {
    open();
    editor->optzeiten->click();
    EXPECT_TRUE(editor->optzeiten->isChecked());
    editor->optrecht->click();
    EXPECT_TRUE(editor->optrecht->isChecked());
    EXPECT_FALSE(editor->optzeiten->isChecked());
    EXPECT_EQ(shown(), columnsOf(tagged(201, "R1")));
    // A click on the option that is already checked must not uncheck it.
    editor->optrecht->click();
    EXPECT_TRUE(editor->optrecht->isChecked());
}

TEST_F(EditorTest, NullColumnsShowEmptyBoxesAndStayNullWhenUntouched) {
    // The first record has a question and four NULL columns. Paging past it must not write the
    // empty boxes back, because that could turn NULL into empty text.
    path = editortest::makeDatabase(dir.path(),
                                    {Row{7, {QStringLiteral("nur Frage"), {}, {}, {}, {}}}, tagged(8, "B")});
    open();
    EXPECT_EQ(shown(), (QStringList{"nur Frage", "", "", "", ""}));
    editor->cmdvor->click();
    EXPECT_EQ(editortest::readTable(path, "grammatik")[0].columns,
              (std::array<editortest::Value, 5>{QStringLiteral("nur Frage"), {}, {}, {}, {}}));
}

TEST_F(EditorTest, MissingDatabaseFailsTheLoadWithAGermanMessage) {
    // SetUp() has already created the database, so it is taken away again to get an empty working
    // folder.
    QFile::remove(path);
    auto* screen = new EditorScreen(context);
    try {
        screen->load();
        // Records the failure without leaving the test, so the screen is still deleted below. It
        // is held by a plain pointer, which neither open() nor closeAll() knows about.
        ADD_FAILURE() << "load succeeded without a database";
    } catch (const LoadError& e) {
        EXPECT_TRUE(e.message().contains("db1.mdb")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("nicht gefunden")) << e.message().toStdString();
    }
    delete screen;

    // The name is free after the removal above, so a folder can take it. The path then exists but
    // is no file, and this case has a message of its own.
    ASSERT_TRUE(QDir(dir.path()).mkdir("db1.mdb"));
    screen = new EditorScreen(context);
    try {
        screen->load();
        ADD_FAILURE() << "load succeeded on a folder";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(), "„db1.mdb“ im Arbeitsordner ist ein Ordner und keine Fragendatenbank.");
    }
    delete screen;
}

TEST_F(EditorTest, MissingTableFailsTheLoadWithoutACrash) {
    // The file is there and opens as a database, but the table shown first is missing. This too
    // has to arrive as a LoadError and not as an error from the store.
    editortest::execSql(path, "DROP TABLE grammatik");
    auto* screen = new EditorScreen(context);
    EXPECT_THROW(screen->load(), LoadError);
    delete screen;
}

// Opens a database that is reported as read-only and follows the teacher through it. Paging and
// changing the table work as usual. Typing, adding and deleting change nothing and each explain
// why.
TEST_F(EditorTest, ReadOnlyDatabaseSaysWhyAndStoresNothing) {
    const QString reason = QStringLiteral("Die Datei „db1.mdb“ ist schreibgeschützt.");
    // Takes the real result and changes only what it says about writing. The file itself stays
    // writable, so the editor has to go by the resolver's answer, and the test needs no file
    // permissions.
    open([reason](const QString& folder) {
        store::ResolvedDatabase db = store::resolveQuestionDatabase(folder);
        db.writable = false;
        db.readOnlyReason = reason;
        return db;
    });
    EXPECT_EQ(editor->Adodc1.mode(), store::OpenMode::ReadOnly);
    // Said from the opening on, before any key: a line in the editor, and boxes that take no text.
    EXPECT_TRUE(editor->lblschreibschutz->isVisible());
    EXPECT_EQ(editor->lblschreibschutz->text(), reason + " Änderungen können nicht gespeichert werden.");
    for (QLineEdit* box : {editor->txtnummer, editor->txtfrage, editor->txtfalsch, editor->txtrichtig,
                           editor->txtschwierigkeit})
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
    // Paging through works.
    editor->cmdvor->click();
    EXPECT_EQ(shown(), columnsOf(tagged(102, "G2")));
    EXPECT_TRUE(boxes.shown().empty());

    // Typing (once per record, not at every key), adding and deleting each say why and whom to ask,
    // and nothing changes; deleting asks nothing first.
    QTest::keyClicks(editor->txtfrage, "xyz");
    EXPECT_EQ(editor->txtfrage->text(), "G2");
    editor->cmdneu->click();
    editor->cmdloeschen->click();
    QTest::keyClicks(editor->txtfalsch, "x");
    QStringList texts = boxes.texts();
    // Four attempts but three messages: the second time typing is tried, in another box of the
    // same record, it stays silent. The order of the texts is typing, adding, deleting.
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString(); // typing, adding, deleting
    for (const QString& text : texts) {
        EXPECT_TRUE(text.startsWith(reason)) << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("\n\nSchreibrecht gibt die Person, die Wortava auf diesem "
                                         "Rechner eingerichtet hat: Ihr Konto braucht Schreibrecht auf „") +
                          QDir::toNativeSeparators(path) + QStringLiteral("“")))
            << text.toStdString();
    }
    EXPECT_TRUE(texts[2].startsWith(reason + "\nDer Datensatz kann nicht gelöscht werden.\n\n"));
    // Moves on to G3. The message about typing is due once more for this record, and the two keys
    // typed next bring up one message, not two.
    editor->cmdvor->click();
    QTest::keyClicks(editor->txtfrage, "ab");
    texts = boxes.texts();
    ASSERT_EQ(texts.size(), 4) << "the next record is told once again";
    EXPECT_TRUE(texts[3].startsWith(reason + "\nÄnderungen können nicht gespeichert werden."));
    editor->cmdzuruck->click();
    boxes.clear();
    for (const auto& box : boxes.shown())
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(shown(), columnsOf(tagged(102, "G2")));
    EXPECT_EQ(editor->Adodc1.recordCount(), 3);
    EXPECT_EQ(editortest::readTable(path, "grammatik").size(), 3u);
    editor->optrecht->click();
    EXPECT_EQ(shown(), columnsOf(tagged(201, "R1")));
    EXPECT_TRUE(editor->close());
}

// The common ending of the question about empty fields. It begins with a space because it is
// appended to the sentence that names them.
const QString kStoreAnyway = QStringLiteral(" Im Quiz erscheint dieser Datensatz dann mit leerem Text.\n\n"
                                            "Soll der Datensatz trotzdem gespeichert werden?");

// What the teacher typed is judged when the record is left; stored records are never asked about.
TEST_F(EditorTest, LeavingAnIncompleteRecordAsksWhichFieldsAreEmpty) {
    // edit makes the change, and the move forward that follows raises the question, if any.
    // storedRows is the size of the file afterwards: it starts with 3 rows, and 4 means that a new
    // record was stored.
    struct Case {
        const char* name;
        std::function<void(EditorScreen*)> edit;
        QString question; // "" when nothing is asked
        int storedRows;
    };
    // The expected questions name Frage, Falsche Antwort and Richtige Antwort but not the
    // difficulty or the picture name, even where those are empty. A new record that was typed into
    // and then emptied again counts as untouched: nothing is asked and the file keeps its 3 rows.
    const Case cases[] = {
        {"new record with only a question",
         [](EditorScreen* e) {
             e->cmdneu->click();
             typeInto(e->txtfrage, "nur Frage");
         },
         "Die Felder „Falsche Antwort“ und „Richtige Antwort“ sind leer." + kStoreAnyway, 4},
        {"new record with only a picture name",
         [](EditorScreen* e) {
             e->cmdneu->click();
             typeInto(e->txtnummer, "bild");
         },
         "Die Felder „Frage“, „Falsche Antwort“ und „Richtige Antwort“ sind leer." + kStoreAnyway, 4},
        {"stored record whose right answer is cleared",
         [](EditorScreen* e) {
             e->cmdvor->click();
             typeInto(e->txtrichtig, "");
         },
         "Das Feld „Richtige Antwort“ ist leer." + kStoreAnyway, 3},
        {"new record with question and both answers",
         [](EditorScreen* e) {
             e->cmdneu->click();
             typeInto(e->txtfrage, "F");
             typeInto(e->txtfalsch, "a");
             typeInto(e->txtrichtig, "b");
         },
         "", 4},
        {"new record typed into, then emptied again",
         [](EditorScreen* e) {
             e->cmdneu->click();
             typeInto(e->txtfrage, "x");
             typeInto(e->txtfrage, "");
         },
         "", 3},
        {"stored record without answers, only paged through", [](EditorScreen*) {}, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeAll();
        // The first stored record already lacks both answers. In the last case it is left without
        // an edit, which must not raise the question.
        path =
            editortest::makeDatabase(dir.path(), {Row{1, {QStringLiteral("ohne Antworten"), {}, {}, {}, {}}},
                                                  tagged(2, "G2"), tagged(3, "G3")});
        boxes.clear();
        open();
        c.edit(editor);
        // Set for every case, even where no question is expected; the check below shows whether
        // one was asked.
        boxes.setNextAnswer(MessageAnswer::Yes);
        editor->cmdvor->click();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join(" | ").toStdString();
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.question);
            EXPECT_EQ(boxes.shown()[0].caption, "Datenbank Editor");
            EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::YesNo);
        }
        EXPECT_EQ(static_cast<int>(editortest::readTable(path, "grammatik").size()), c.storedRows);
    }
}

// Nein keeps the teacher on the record, whichever way it was to be left; Ja goes on and stores it.
TEST_F(EditorTest, NeinStaysOnTheIncompleteRecordAndJaStoresIt) {
    // leave is carried out twice on the same editor, first with Nein and then with Ja. left tells
    // whether the second attempt arrived where it should.
    struct Case {
        const char* name;
        std::function<void(EditorScreen*)> leave;
        std::function<bool(EditorScreen*)> left; // after Ja
    };
    // The new record is number 3 after G1 and G2. Stored by Ja, it stays on show after a move
    // forward, since it is the last; a move back leads to G2. Adding another one gives a count of
    // 4: two old, one just stored and one new.
    const Case cases[] = {
        {"forward", [](EditorScreen* e) { e->cmdvor->click(); },
         [](EditorScreen* e) { return e->txtfrage->text() == "nur Frage"; }},
        {"back", [](EditorScreen* e) { e->cmdzuruck->click(); },
         [](EditorScreen* e) { return e->txtfrage->text() == "G2"; }},
        {"new record", [](EditorScreen* e) { e->cmdneu->click(); },
         [](EditorScreen* e) { return e->txtfrage->text().isEmpty() && e->Adodc1.recordCount() == 4; }},
        {"table switch", [](EditorScreen* e) { e->optrecht->click(); },
         [](EditorScreen* e) { return e->txtfrage->text() == "R1" && e->optrecht->isChecked(); }},
        {"back to the menu", [](EditorScreen* e) { e->cmdback->click(); },
         [this](EditorScreen*) { return context.screens.find(ScreenId::Menu) != nullptr; }},
        {"close the window", [](EditorScreen* e) { e->close(); },
         [](EditorScreen* e) { return e->isHidden(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeAll();
        path = editortest::makeDatabase(dir.path(), {tagged(1, "G1"), tagged(2, "G2")}, {tagged(11, "R1")});
        boxes.clear();
        open();
        editor->cmdneu->click();
        typeInto(editor->txtfrage, "nur Frage");

        boxes.setNextAnswer(MessageAnswer::No);
        c.leave(editor);
        // If the editor had closed in spite of Nein, it would be destroyed here and the next check
        // would find a null pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(editor.isNull());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->txtfrage->text(), "nur Frage");
        EXPECT_EQ(editor->Adodc1.absolutePosition(), 3);
        // The click on the option was made before the question was answered. After Nein the option
        // must not stay checked, because the grammar table is still the one shown.
        EXPECT_FALSE(editor->optrecht->isChecked());
        // Asks the window and not QApplication, so the test does not depend on the window being
        // active.
        EXPECT_EQ(editor->focusWidget(), editor->txtfalsch) << "the first empty box";
        EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr);
        EXPECT_EQ(editortest::readTable(path, "grammatik").size(), 2u);

        boxes.setNextAnswer(MessageAnswer::Yes);
        c.leave(editor);
        EXPECT_EQ(boxes.shown().size(), 2u);
        // The deferred deletions have not been carried out since this attempt, so the editor can
        // still be looked at even after it was closed or left for the menu.
        EXPECT_TRUE(c.left(editor));
        const auto rows = editortest::readTable(path, "grammatik");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows.back().columns,
                  (std::array<editortest::Value, 5>{QStringLiteral("nur Frage"), {}, {}, {}, {}}));
    }
}

TEST_F(EditorTest, TypingIntoAnEmptyTableSaysOnceToAddARecordFirst) {
    const QString told =
        QStringLiteral("Die gewählte Tabelle ist leer: Es gibt keinen Datensatz, in den Ihre "
                       "Eingabe geschrieben werden kann.\nKlicken Sie zuerst auf „Neuer Datensatz“.");
    open();
    // The tenses table has no records, so at this point there is nothing the keys could be written
    // to.
    editor->optzeiten->click();
    QTest::keyClicks(editor->txtfrage, "abc");
    // Backspace counts as an attempt to type, yet it adds no second message: the text is shown
    // once for the table and not once for each box.
    QTest::keyClick(editor->txtfalsch, Qt::Key_Backspace);
    QTest::keyClick(editor->txtfrage, Qt::Key_Left); // moving the caret is no typing
    EXPECT_EQ(boxes.texts(), QStringList{told});
    EXPECT_EQ(editor->txtfrage->text(), "");

    // With a record the same keys are typed, and nothing is said.
    editor->cmdneu->click();
    QTest::keyClicks(editor->txtfrage, "abc");
    EXPECT_EQ(editor->txtfrage->text(), "abc");
    EXPECT_EQ(boxes.shown().size(), 1u);

    // Emptied again, the table says it again, once; another table with records takes the keys.
    boxes.setNextAnswer(MessageAnswer::Ok);
    // The record just added is the only one, so deleting it empties the table again and makes the
    // message due anew. The list then reads: message, delete question, message.
    editor->cmdloeschen->click();
    QTest::keyClicks(editor->txtfrage, "xy");
    EXPECT_EQ(boxes.texts(), (QStringList{told, "Wollen Sie den Datensatz wirklich löschen?", told}));
    editor->optgramm->click();
    QTest::keyClicks(editor->txtfrage, "!");
    EXPECT_EQ(editor->txtfrage->text(), "!G1") << "typed at the caret, which stands at the start";
    // Typing in the grammar table adds nothing to the three messages so far.
    EXPECT_EQ(boxes.shown().size(), 3u);
}

// SQLite needs the folder for its journal: a folder that cannot be written makes the editor
// read-only from the start, with the folder as the reason, instead of a failure at the first move.
TEST_F(EditorTest, UnwritableFolderMakesTheEditorReadOnlyFromTheStart) {
    // Runs the real resolver with the folder declared not writable, so the reason shown is the
    // resolver's own text and the temporary folder needs no change of permissions.
    open([](const QString& folder) {
        store::ResolveOptions options;
        options.folderWritable = false;
        return store::resolveQuestionDatabase(folder, options);
    });
    for (QLineEdit* box : {editor->txtnummer, editor->txtfrage, editor->txtfalsch, editor->txtrichtig,
                           editor->txtschwierigkeit})
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
    QTest::keyClicks(editor->txtfrage, "x");
    // A single key is enough for the message, which has to name the folder and the helper file and
    // must not blame the database file.
    ASSERT_EQ(boxes.shown().size(), 1u);
    const QString text = boxes.shown()[0].text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir.path()))) << text.toStdString();
    EXPECT_TRUE(text.contains("Hilfsdatei")) << text.toStdString();
    EXPECT_FALSE(text.contains("Die Datei „db1.mdb“ ist schreibgeschützt")) << "the file itself is writable";
    editor->cmdvor->click();
    EXPECT_EQ(shown(), columnsOf(tagged(102, "G2")));
    EXPECT_EQ(boxes.shown().size(), 1u) << "paging through stores nothing, so nothing fails";
}

} // namespace

namespace {

// The hint measures boxes the quiz screens make: the same size and font as theirs.
TEST(QuizTextFitTest, MeasuresTheBoxesTheQuizScreensShow) {
    // Each quiz variant with the width the hint assumes for its question box. Spelling and grammar
    // share one width, and the tenses have their own, which is why the hint allows more characters
    // there.
    const std::pair<const quiz::QuizVariant*, int> variants[] = {
        {&quiz::kSpelling, QuizTextFit::kQuestionWidthTwips},
        {&quiz::kGrammar, QuizTextFit::kQuestionWidthTwips},
        {&quiz::kTenses, QuizTextFit::kTensesQuestionWidthTwips},
    };
    AppContext context;
    for (const auto& [variant, width] : variants) {
        SCOPED_TRACE(variant->screenName);
        // Builds the real quiz screen, without loading or showing it, so its boxes can be compared
        // with the constants. If one side were changed alone, the hint would judge texts by a box
        // the quiz does not have.
        quiz::QuizScreen screen(context, *variant);
        const auto* question = screen.findChild<QLineEdit*>(QString::fromLatin1(variant->questionBox));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->width(), width / 15);
        // The font matters as much as the width: the same box holds a different number of
        // characters in another font.
        EXPECT_EQ(question->font(), dialogFont());
        for (int i = 0; i < 2; ++i) {
            // The two answer buttons carry their index in the object name, cmdantwort(0) and
            // cmdantwort(1). Their height is checked as well, because an answer may be broken over
            // several lines and has to fit both ways.
            const auto* answer = screen.findChild<QPushButton*>(QStringLiteral("cmdantwort(%1)").arg(i));
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->size(),
                      QSize(QuizTextFit::kAnswerWidthTwips / 15, QuizTextFit::kAnswerHeightTwips / 15));
            EXPECT_EQ(answer->font(), dialogFont());
        }
    }
}

} // namespace
