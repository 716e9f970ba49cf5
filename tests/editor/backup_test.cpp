// SPDX-License-Identifier: EUPL-1.2
// The daily backup of the question database: made by the editor's first change of a day, rotated,
// listed and restored.
#include "editor/EditorScreen.h"
#include "editor_fixture.h"
#include "testsupport.h"

#include "ScriptedMessageBoxes.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "store/Backups.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using namespace wortava;
using editortest::tagged;
using testsupport::typeInto;

namespace {

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        context.setMessageBoxes(&boxes);
        context.workingFolder = dir.path();
        context.screens.setFactory(ScreenId::Menu,
                                   [](wortava::AppContext& c) { return new Screen(c, ScreenId::Menu); });
        path = editortest::makeDatabase(dir.path(), {tagged(1, "G1"), tagged(2, "G2"), tagged(3, "G3")},
                                        {tagged(1, "R1")}, {tagged(1, "Z1"), tagged(2, "Z2")});
        EditorScreen::setBackupClock([this] { return today; });
    }

    void TearDown() override {
        for (QPointer<EditorScreen>& e : editors)
            delete e.data();
        while (Screen* menu = context.screens.find(ScreenId::Menu))
            delete menu;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EditorScreen::setBackupClock({});
    }

    EditorScreen* open() {
        auto* editor = new EditorScreen(context);
        editor->load();
        editor->show();
        editors.push_back(editor);
        return editor;
    }

    // Edits the current record's question and moves on, which stores it.
    void edit(EditorScreen* e, const QString& text) {
        typeInto(e->txtfrage, text);
        e->cmdvor->click();
    }

    QStringList backups() const {
        return QDir(store::backupFolder(path)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    QString path;
    QDate today{2026, 12, 19};
    ScriptedMessageBoxes boxes;
    std::vector<QPointer<EditorScreen>> editors;
    AppContext context;
};

TEST_F(BackupTest, TheFirstChangeOfADayMakesOneCheckedCopyOfTheStateBefore) {
    EditorScreen* editor = open();
    EXPECT_TRUE(backups().isEmpty()) << "opening and paging alone change nothing";
    editor->cmdvor->click();
    edit(editor, "erste");
    edit(editor, "zweite");
    boxes.setNextAnswer(MessageAnswer::Ok);
    editor->cmdloeschen->click();
    EXPECT_EQ(backups(), QStringList{QStringLiteral("db1-2026-12-19.mdb")});
    const QString copy = store::dailyBackupPath(path, today);
    EXPECT_EQ(editortest::integrityCheck(copy), "ok");
    EXPECT_EQ(editortest::readTable(copy, "grammatik")[1], tagged(2, "G2"))
        << "the copy is from before the edit";
    EXPECT_EQ(editortest::readTable(copy, "zeiten").size(), 2u);
    EXPECT_TRUE(boxes.texts().filter(QStringLiteral("Sicherung")).isEmpty())
        << boxes.texts().join('\n').toStdString();

    // A second editor the same day, and the next day.
    delete editor;
    edit(open(), "dritte");
    EXPECT_EQ(backups().size(), 1);
    today = today.addDays(1);
    edit(open(), "vierte");
    EXPECT_EQ(backups(),
              (QStringList{QStringLiteral("db1-2026-12-19.mdb"), QStringLiteral("db1-2026-12-20.mdb")}));
}

TEST_F(BackupTest, TheRotationKeepsTenDaysAndTheFirstOfEachMonthForAYear) {
    // A copy every day for a year and a half, as the editor would make them.
    const QDate first(2026, 1, 1), last(2027, 6, 30);
    for (QDate d = first; d <= last; d = d.addDays(1))
        ASSERT_TRUE(store::makeDailyBackup(path, d).ok) << d.toString(Qt::ISODate).toStdString();
    std::set<QString> want;
    for (QDate d = last.addDays(-9); d <= last; d = d.addDays(1))
        want.insert(QFileInfo(store::dailyBackupPath(path, d)).fileName());
    for (int m = 0; m < 12; ++m) // July 2026 to June 2027
        want.insert(QFileInfo(store::dailyBackupPath(path, QDate(2026, 7, 1).addMonths(m))).fileName());
    const QStringList have = backups();
    EXPECT_EQ(std::set<QString>(have.begin(), have.end()), want);

    // Days without a change leave gaps: the first copy of a month is the first one made in it.
    EXPECT_EQ(store::datesKept({QDate(2026, 3, 5), QDate(2026, 3, 9), QDate(2026, 4, 2)}, QDate(2027, 2, 1)),
              (QList<QDate>{QDate(2026, 3, 5), QDate(2026, 3, 9), QDate(2026, 4, 2)}));
    QList<QDate> many;
    for (int i = 0; i < 12; ++i)
        many.append(QDate(2026, 3, 5).addDays(i));
    EXPECT_EQ(store::datesKept(many, QDate(2027, 3, 1)), many.mid(2)) << "March 2026 is over a year ago";
}

TEST_F(BackupTest, AnUnwritableOrFullFolderIsToldOnceAndTheEditsStillStore) {
    struct Case {
        const char* name;
        std::function<bool()> prepare; // false: skip
        std::function<void()> undo;
    };
    const QString folder = store::backupFolder(path);
    const Case cases[] = {
        {"a file where the folder belongs", [&] { return QFile(folder).open(QIODevice::WriteOnly); },
         [&] { QFile::remove(folder); }},
        {"a full disk",
         [&] {
             // A real file system that is full: a tiny tmpfs, needs root.
             return QDir().mkpath(folder) &&
                    ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") == 0;
         },
         [&] { ::umount(QFile::encodeName(folder).constData()); }},
    };
    // Some rows, so the copy does not fit in 8 KB.
    for (int i = 0; i < 200; ++i)
        editortest::execSql(path, "INSERT INTO grammatik (Frage) VALUES "
                                  "('eine lange Frage, damit die Datenbank größer wird als die Platte')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.prepare()) {
            std::printf("skipping \"%s\": cannot be set up here (mount needs root)\n", c.name);
            continue;
        }
        boxes.clear();
        EditorScreen* editor = open();
        editor->cmdvor->click();
        edit(editor, "trotzdem");
        edit(editor, "noch einmal");
        const QStringList told = boxes.texts().filter(QStringLiteral("Sicherung"));
        EXPECT_EQ(told.size(), 1) << boxes.texts().join('\n').toStdString();
        EXPECT_TRUE(told.join("").contains(QStringLiteral("trotzdem gespeichert")));
        EXPECT_EQ(editortest::readTable(path, "grammatik")[1].columns[0], "trotzdem");
        EXPECT_EQ(editortest::readTable(path, "grammatik")[2].columns[0], "noch einmal");
        EXPECT_FALSE(QFileInfo::exists(store::dailyBackupPath(path, today)));
        delete editor;
        c.undo();
        editortest::execSql(path, "UPDATE grammatik SET Frage = 'G2' WHERE ID = 2");
    }
}

TEST_F(BackupTest, ARestoreBringsBackADeletedRecordAndKeepsTheStateBefore) {
    ASSERT_TRUE(store::makeDailyBackup(path, today).ok);
    editortest::execSql(path, "DELETE FROM grammatik WHERE ID = 2");
    const QDateTime now(QDate(2026, 12, 21), QTime(8, 30, 15));
    {
        // Refused while an editor has the database open, here or on another machine.
        EditorScreen* editor = open();
        const store::RestoreOutcome refused = store::restoreBackup(path, QStringLiteral("2026-12-19"), now);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.error.contains(QStringLiteral("Editor"))) << refused.error.toStdString();
        EXPECT_EQ(editortest::readTable(path, "grammatik").size(), 2u);
        delete editor;
    }
    for (const char* bad : {"2026-12-18", "gestern", "../db1.mdb"}) {
        const store::RestoreOutcome r = store::restoreBackup(path, QString::fromLatin1(bad), now);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_FALSE(r.error.isEmpty());
    }
    const store::RestoreOutcome done = store::restoreBackup(path, QStringLiteral("19.12.2026"), now);
    ASSERT_TRUE(done.ok) << done.error.toStdString();
    EXPECT_EQ(editortest::readTable(path, "grammatik")[1], tagged(2, "G2"));
    EXPECT_EQ(editortest::integrityCheck(path), "ok");
    EXPECT_EQ(done.rows, (store::RowCounts{3, 1, 2}));
    EXPECT_EQ(QFileInfo(done.savedBefore).fileName(), "db1-2026-12-21-vor-Wiederherstellung-083015.mdb");
    EXPECT_EQ(editortest::readTable(done.savedBefore, "grammatik").size(), 2u)
        << "the state before the restore";

    const QList<store::BackupEntry> listed = store::listBackups(path);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_FALSE(listed[0].beforeRestore);
    EXPECT_TRUE(listed[1].beforeRestore);
    // The copy before the restore is no daily copy: the rotation leaves it alone.
    EXPECT_TRUE(store::makeDailyBackup(path, QDate(2028, 1, 1)).ok);
    EXPECT_TRUE(QFileInfo::exists(done.savedBefore));
}

TEST_F(BackupTest, ADamagedDatabaseIsReplacedAndKeptAsItWas) {
    ASSERT_TRUE(store::makeDailyBackup(path, today).ok);
    QByteArray damaged = testsupport::readFile(path);
    damaged.replace(0, 16, "kaputt kaputt ka"); // the header: no longer a database at all
    testsupport::writeFile(path, damaged);
    const store::RestoreOutcome done =
        store::restoreBackup(path, QStringLiteral("2026-12-19"), QDateTime(QDate(2026, 12, 20), QTime(7, 0)));
    ASSERT_TRUE(done.ok) << done.error.toStdString();
    EXPECT_TRUE(done.damagedBefore);
    EXPECT_EQ(testsupport::readFile(done.savedBefore), damaged);
    EXPECT_EQ(editortest::integrityCheck(path), "ok");
    EXPECT_EQ(editortest::readTable(path, "grammatik").size(), 3u);
}

TEST_F(BackupTest, TheCommandLineListsAndRestores) {
    ASSERT_TRUE(store::makeDailyBackup(path, today).ok);
    editortest::execSql(path, "DELETE FROM zeiten");
    const auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.start(QStringLiteral(WORTAVA_FRAGEN), QStringList{QStringLiteral("--db"), path} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(run({QStringLiteral("sicherungen")}, &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("19.12.2026  db1-2026-12-19.mdb  grammatik 3, rechtschreibung 1, "
                                            "zeiten 2")))
        << out.toStdString();
    EXPECT_EQ(run({QStringLiteral("wiederherstellen")}, &out), 2);
    EXPECT_EQ(run({QStringLiteral("wiederherstellen"), QStringLiteral("2026-12-19")}, &out), 0)
        << out.toStdString();
    EXPECT_EQ(editortest::readTable(path, "zeiten").size(), 2u);
    EXPECT_EQ(run({QStringLiteral("sicherungen")}, &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("(vor einer Wiederherstellung)  grammatik 3, rechtschreibung 1, "
                                            "zeiten 0")))
        << out.toStdString();
}

} // namespace
