// SPDX-License-Identifier: EUPL-1.2
// The editor's model without its screen: plain objects stand in for the bound boxes.
#include "editor/EditorModel.h"
#include "editor_fixture.h"

#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wortava;
using editortest::tagged;

namespace {

// What the cursor reads and writes of a text box.
struct Box : QObject {
    // Box declares no Qt properties of its own, so setProperty() adds these three as dynamic ones,
    // and property() reads them back by name as it would from a real text box.
    explicit Box(const QString& text = {}) {
        setProperty("text", text);
        setProperty("modified", false);
        setProperty("readOnly", false);
    }
    // Sets the text and the modified flag together, as a keystroke in a line edit does. The
    // constructor leaves modified false, so a box that was merely filled differs from one that was
    // typed in.
    void type(const QString& text) {
        setProperty("text", text);
        setProperty("modified", true);
    }
};

class EditorModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Two records, so that moveNext() in the read-only test has a second one to go to.
        path = editortest::makeDatabase(dir.path(), {tagged(101, "G1"), tagged(102, "G2")});
        // Same order as boxes: the first three columns are the question, the wrong and the right
        // answer that texts() hands to leaveQuestion().
        const char* columns[] = {"Frage", "falsche Antwort", "richtige Antwort", "Schwierigkeitsgrad",
                                 "Bild"};
        for (std::size_t i = 0; i < boxes.size(); ++i)
            model.cursor().bind(QString::fromLatin1(columns[i]), &boxes[i]);
    }
    void open(bool writable) {
        model.open(
            {path, writable, writable ? QString() : QStringLiteral("Die Datei ist schreibgeschützt.")});
    }
    std::array<QString, 3> texts() const {
        return {boxes[0].property("text").toString(), boxes[1].property("text").toString(),
                boxes[2].property("text").toString()};
    }

    QTemporaryDir dir;
    QString path;
    // Declared before model: members are destroyed in reverse order, so the cursor, which was
    // given the addresses of these boxes, goes before they do.
    std::array<Box, 5> boxes;
    EditorModel model;
};

// Only a typed record with an empty question or answer is asked about, naming the empty fields.
TEST_F(EditorModelTest, AsksBeforeLeavingATypedRecordWithEmptyFields) {
    open(true);
    EXPECT_FALSE(model.leaveQuestion(texts())) << "nothing typed";
    struct Case {
        std::array<const char*, 3> typed;
        const char* fields; // empty: no question
        // Position in texts() of the first empty field: with the question filled and both answers
        // empty it is 1.
        int focus;
    };
    const Case cases[] = {
        {{"Frage", "falsch", "richtig"}, "", 0},
        {{"", "falsch", "richtig"}, "Das Feld „Frage“ ist leer.", 0},
        {{"Frage", "", ""}, "Die Felder „Falsche Antwort“ und „Richtige Antwort“ sind leer.", 1},
        {{"", "", ""}, "Die Felder „Frage“, „Falsche Antwort“ und „Richtige Antwort“ sind leer.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Fills all three boxes anew, so no text from the case before is left over.
        for (std::size_t i = 0; i < 3; ++i)
            boxes[i].type(QString::fromUtf8(c.typed[i]));
        const auto question = model.leaveQuestion(texts());
        ASSERT_EQ(question.has_value(), *c.fields != '\0');
        if (question) {
            EXPECT_TRUE(question->text.startsWith(QString::fromUtf8(c.fields)))
                << question->text.toStdString();
            EXPECT_TRUE(question->text.endsWith("Soll der Datensatz trotzdem gespeichert werden?"));
            EXPECT_EQ(question->firstEmpty, c.focus);
        }
    }
}

// A read-only database is said at opening and once per record at typing; nothing reaches the file.
TEST_F(EditorModelTest, AReadOnlyDatabaseSaysWhyOncePerRecord) {
    open(false);
    EXPECT_TRUE(model.boxesReadOnly());
    EXPECT_EQ(model.readOnlyLine(),
              "Die Datei ist schreibgeschützt. Änderungen können nicht gespeichert werden.");
    EXPECT_TRUE(model.typing().tell.startsWith("Die Datei ist schreibgeschützt.\nÄnderungen können nicht"));
    // Same record again: typing is still refused, but the reason is not repeated, so tell is
    // empty.
    const EditorModel::Typing again = model.typing();
    EXPECT_FALSE(again.allowed);
    EXPECT_TRUE(again.tell.isEmpty());
    model.cursor().moveNext();
    EXPECT_FALSE(model.typing().tell.isEmpty()) << "the next record is told again";

    EditorModel writable;
    writable.open({path, true, {}});
    EXPECT_TRUE(writable.readOnlyLine().isEmpty());
    EXPECT_TRUE(writable.typing().allowed);
}

} // namespace
