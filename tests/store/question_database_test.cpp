// SPDX-License-Identifier: EUPL-1.2
#include "questiondb.h"
#include "store/Database.h"
#include "store/QuestionDatabase.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava::store;

namespace {

QString messageOf(const std::function<void()>& act) {
    try {
        act();
    } catch (const StoreError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Whatever stands under the name db1.mdb, the message says what it is.
TEST(QuestionDatabaseName, SaysWhatStandsThereInsteadOfADatabase) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* resolved; // the message of resolveQuestionDatabase
        const char* opened;   // the message of Database, as the tools open a path
    };
    const Case cases[] = {
        {"nothing", [](const QString&) {},
         "Die Fragendatenbank „db1.mdb“ wurde im Arbeitsordner „{ordner}“ nicht gefunden.",
         "Die Fragendatenbank „db1.mdb“ wurde nicht gefunden."},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); },
         "„db1.mdb“ im Arbeitsordner ist ein Ordner und keine Fragendatenbank.",
         "„db1.mdb“ ist ein Ordner und keine Fragendatenbank."},
        {"a link to a folder",
         [](const QString& p) {
             ASSERT_TRUE(QDir().mkdir(p + QStringLiteral(".ziel")));
             ASSERT_TRUE(QFile::link(p + QStringLiteral(".ziel"), p));
         },
         "„db1.mdb“ im Arbeitsordner ist ein Ordner und keine Fragendatenbank.",
         "„db1.mdb“ ist ein Ordner und keine Fragendatenbank."},
        {"a named pipe",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "„db1.mdb“ im Arbeitsordner ist keine gewöhnliche Datei.", "„db1.mdb“ ist keine gewöhnliche Datei."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("db1.mdb"));
        c.make(path);
        EXPECT_EQ(messageOf([&] { resolveQuestionDatabase(dir.path()); }),
                  QString::fromUtf8(c.resolved).replace("{ordner}", QDir::toNativeSeparators(dir.path())));
        EXPECT_EQ(messageOf([&] { Database db(path, OpenMode::ReadOnly); }), QString::fromUtf8(c.opened));
    }
}

// SQLite writes its journal beside the file, so the folder decides as much as the file does.
TEST(QuestionDatabaseAccess, WritableOnlyWhenTheFolderIsWritableToo) {
    QTemporaryDir dir;
    const QString path = testsupport::makeQuestionDb(dir.path());
    const ResolvedDatabase usual = resolveQuestionDatabase(dir.path());
    EXPECT_EQ(usual.path, path);
    EXPECT_TRUE(usual.writable);
    EXPECT_TRUE(usual.readOnlyReason.isEmpty()) << usual.readOnlyReason.toStdString();

    ResolveOptions options;
    options.folderWritable = false;
    const ResolvedDatabase locked = resolveQuestionDatabase(dir.path(), options);
    EXPECT_EQ(locked.path, path);
    EXPECT_FALSE(locked.writable);
    EXPECT_EQ(
        locked.readOnlyReason,
        QStringLiteral("In den Ordner „%1“, in dem „db1.mdb“ liegt, kann nicht geschrieben werden; beim "
                       "Speichern legt die Fragendatenbank dort eine Hilfsdatei an.")
            .arg(QDir::toNativeSeparators(dir.path())));
}

// The same without the seam; chmod does not stop root, so this runs only for other users.
TEST(QuestionDatabaseAccess, AReallyReadOnlyFolderOrFileIsReadOnly) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where missing write permission does not stop a write; "
                        "WritableOnlyWhenTheFolderIsWritableToo covers the decision";
    QTemporaryDir dir;
    const QString path = testsupport::makeQuestionDb(dir.path());
    const auto rwx = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const ResolvedDatabase folderLocked = resolveQuestionDatabase(dir.path());
    QFile::setPermissions(dir.path(), rwx);
    EXPECT_FALSE(folderLocked.writable);
    EXPECT_TRUE(folderLocked.readOnlyReason.contains(QStringLiteral("Hilfsdatei")));

    QFile::setPermissions(path, QFile::ReadOwner);
    const ResolvedDatabase fileLocked = resolveQuestionDatabase(dir.path());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(fileLocked.writable);
    EXPECT_EQ(fileLocked.readOnlyReason, QStringLiteral("Die Datei „db1.mdb“ ist schreibgeschützt."));
}

} // namespace
