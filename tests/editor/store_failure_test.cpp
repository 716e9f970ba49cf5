// SPDX-License-Identifier: EUPL-1.2
// What the editor does when the store refuses a write, and with a second instance on the file.
#include "editor/EditorScreen.h"
#include "editor_fixture.h"
#include "testsupport.h"

#include "ScriptedMessageBoxes.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "store/RecordCursor.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace wortava;
using editortest::ExclusiveLock;
using editortest::Row;
using editortest::tagged;
using testsupport::typeInto;

namespace {

const QString kBusy = QStringLiteral("wird gerade von einem anderen Programm benutzt");

class StoreFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        context.setMessageBoxes(&boxes);
        context.workingFolder = dir.path();
        context.screens.setFactory(ScreenId::Menu,
                                   [](wortava::AppContext& c) { return new Screen(c, ScreenId::Menu); });
        path = editortest::makeDatabase(dir.path(), {tagged(1, "G1"), tagged(2, "G2"), tagged(3, "G3")},
                                        {tagged(1, "R1"), tagged(2, "R2")}, {});
    }

    void TearDown() override {
        for (QPointer<EditorScreen>& e : editors)
            delete e.data();
        while (Screen* menu = context.screens.find(ScreenId::Menu))
            delete menu;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EditorScreen* open() {
        auto* editor = new EditorScreen(context);
        editor->load();
        editor->show();
        editors.push_back(editor);
        return editor;
    }

    std::vector<Row> grammatik() const { return editortest::readTable(path, "grammatik"); }

    // One refused write: a single message saying why and that the typed text is still there.
    void expectOneRefusal() {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains(kBusy)) << boxes.shown()[0].text.toStdString();
        EXPECT_TRUE(boxes.shown()[0].text.contains("Eingabe")) << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::Ok);
        boxes.clear();
    }

    QTemporaryDir dir;
    QString path;
    ScriptedMessageBoxes boxes;
    std::vector<QPointer<EditorScreen>> editors;
    AppContext context;
};

// The write waits out the busy timeout, then fails; the lock's owner keeps the file unchanged.
TEST_F(StoreFailureTest, RefusedWriteKeepsTheTypedTextWhereverTheEditorIsLeft) {
    struct Case {
        const char* name;
        std::function<void(EditorScreen*)> act;
    };
    const Case cases[] = {
        {"forward", [](EditorScreen* e) { e->cmdvor->click(); }},
        {"new record", [](EditorScreen* e) { e->cmdneu->click(); }},
        {"table switch", [](EditorScreen* e) { e->optrecht->click(); }},
        {"back to the menu", [](EditorScreen* e) { e->cmdback->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScreen* editor = open();
        editor->cmdvor->click();
        typeInto(editor->txtfrage, "neu");
        {
            ExclusiveLock lock(path);
            c.act(editor);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(editors.back().isNull()) << "the editor stays open";
            expectOneRefusal();
            EXPECT_EQ(editor->txtfrage->text(), "neu");
            EXPECT_EQ(editor->txtfalsch->text(), "G2 falsch");
            EXPECT_EQ(editor->Adodc1.absolutePosition(), 2);
            EXPECT_EQ(editor->Adodc1.recordSource(), store::QuestionTable::Grammatik);
            EXPECT_FALSE(editor->optrecht->isChecked()) << "the option follows the table shown";
            EXPECT_EQ(context.screens.find(ScreenId::Menu), nullptr);
        }
        EXPECT_EQ(grammatik()[1], tagged(2, "G2"));
        // Once the other program is done, the same step stores it.
        editor->cmdvor->click();
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(grammatik()[1].columns[0], "neu");
        delete editor;
        editortest::execSql(path, "UPDATE grammatik SET Frage = 'G2' WHERE ID = 2");
    }
}

TEST_F(StoreFailureTest, ADatabaseMovedOrDeletedUnderTheEditorIsSaidSoNotWriteProtected) {
    const QString elsewhere = dir.filePath(QStringLiteral("woanders.mdb"));
    const struct {
        const char* what;
        std::function<void()> act;
        const char* says;
    } cases[] = {
        {"deleted", [&] { QFile::remove(path); }, "verschoben oder gelöscht"},
        {"moved", [&] { QFile::rename(path, elsewhere); }, "verschoben oder gelöscht"},
        {"replaced by a copy", [&] { QFile::rename(path, elsewhere), QFile::copy(elsewhere, path); },
         "ersetzt"},
    };
    const QByteArray original = testsupport::readFile(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorScreen* editor = open();
        editor->cmdvor->click();
        typeInto(editor->txtfrage, "neu");
        c.act();
        boxes.clear();
        editor->cmdvor->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        const QString text = boxes.shown()[0].text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("schreibgeschützt"))) << text.toStdString();
        EXPECT_EQ(editor->txtfrage->text(), "neu");
        boxes.clear();
        boxes.setNextAnswer(MessageAnswer::Yes);
        delete editor;
        QFile::remove(path);
        QFile::remove(elsewhere);
        testsupport::writeFile(path, original);
    }
}

TEST_F(StoreFailureTest, RefusedWriteOnCloseAsksWhetherToDropTheTypedText) {
    EditorScreen* editor = open();
    typeInto(editor->txtfrage, "nicht verlieren");
    {
        ExclusiveLock lock(path);
        boxes.setNextAnswer(MessageAnswer::Cancel);
        EXPECT_FALSE(editor->close());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains(kBusy));
        EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::OkCancel);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->txtfrage->text(), "nicht verlieren");
        EXPECT_EQ(context.screens.find(ScreenId::Editor), editor);

        // OK lets the window go without the text; what was stored stays.
        boxes.clear();
        boxes.setNextAnswer(MessageAnswer::Ok);
        EXPECT_TRUE(editor->close());
        EXPECT_EQ(boxes.shown().size(), 1u);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editors.back().isNull());
    EXPECT_EQ(grammatik(), (std::vector<Row>{tagged(1, "G1"), tagged(2, "G2"), tagged(3, "G3")}));
}

TEST_F(StoreFailureTest, RefusedDeleteKeepsTheRecord) {
    EditorScreen* editor = open();
    {
        ExclusiveLock lock(path);
        boxes.setNextAnswer(MessageAnswer::Ok);
        editor->cmdloeschen->click();
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_TRUE(boxes.shown()[1].text.contains(kBusy));
    }
    EXPECT_EQ(editor->txtfrage->text(), "G1");
    EXPECT_EQ(editor->Adodc1.recordCount(), 3);
    EXPECT_EQ(grammatik().size(), 3u);
    editor->cmdvor->click();
    EXPECT_EQ(editor->txtfrage->text(), "G2");
}

// Reading is refused as well while another program holds the exclusive lock.
TEST_F(StoreFailureTest, RefusedReloadShowsNoRecordUntilTheTableIsChosenAgain) {
    EditorScreen* editor = open();
    {
        ExclusiveLock lock(path);
        editor->optrecht->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains(kBusy));
        EXPECT_FALSE(editor->Adodc1.hasCurrent());
        EXPECT_TRUE(editor->txtfrage->text().isEmpty());
        EXPECT_TRUE(editor->txtfrage->isReadOnly());
        editor->cmdvor->click(); // nothing to move to, and nothing to say
        EXPECT_EQ(boxes.shown().size(), 1u);
    }
    editor->optrecht->click();
    EXPECT_EQ(editor->txtfrage->text(), "R1");
    EXPECT_FALSE(editor->txtfrage->isReadOnly());
}

// A quiz reads the file while the editor changes it: both go on, and a record deleted meanwhile
// reads as a record whose columns are null.
TEST_F(StoreFailureTest, QuizAndEditorShareTheFile) {
    store::RecordCursor quiz;
    quiz.open(path, store::OpenMode::ReadOnly, store::QuestionTable::Grammatik);
    EditorScreen* editor = open();

    editor->cmdvor->click();
    boxes.setNextAnswer(MessageAnswer::Ok);
    editor->cmdloeschen->click(); // deletes G2
    typeInto(editor->txtfrage, "G3 neu");
    editor->cmdzuruck->click();

    EXPECT_EQ(quiz.recordCount(), 3);
    quiz.setAbsolutePosition(2);
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(quiz.fields(column), std::nullopt) << column;
    quiz.setAbsolutePosition(3);
    EXPECT_EQ(quiz.fields(1), "G3 neu");
    quiz.setAbsolutePosition(1);
    EXPECT_EQ(quiz.fields(1), "G1");
    EXPECT_TRUE(boxes.texts() == QStringList{"Wollen Sie den Datensatz wirklich löschen?"});
}

// Two editors: one deletes the record that the other is editing.
TEST_F(StoreFailureTest, EditOfARecordDeletedByAnotherEditorIsRefusedAndCanBeDropped) {
    EditorScreen* first = open();
    EditorScreen* second = open();
    first->cmdvor->click();
    second->cmdvor->click();
    boxes.setNextAnswer(MessageAnswer::Ok);
    first->cmdloeschen->click();
    boxes.clear();

    typeInto(second->txtfrage, "zu spät");
    second->cmdvor->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("gelöscht")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(second->txtfrage->text(), "zu spät");
    EXPECT_EQ(second->Adodc1.absolutePosition(), 2);
    EXPECT_EQ(grammatik(), (std::vector<Row>{tagged(1, "G1"), tagged(3, "G3")}));

    // Deleting it in the second editor too is the way out.
    boxes.clear();
    boxes.setNextAnswer(MessageAnswer::Ok);
    second->cmdloeschen->click();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(second->txtfrage->text(), "G3");
    second->optgramm->click();
    EXPECT_EQ(second->Adodc1.recordCount(), 2);
    EXPECT_EQ(grammatik(), (std::vector<Row>{tagged(1, "G1"), tagged(3, "G3")}));
}

} // namespace
