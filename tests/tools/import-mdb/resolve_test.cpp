// SPDX-License-Identifier: EUPL-1.2
#include "jet_support.h"
#include "testsupport.h"

#include "store/Database.h"
#include "store/JetConversion.h"
#include "store/JetFile.h"
#include "store/QuestionDatabase.h"
#include "store/Questions.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava::store;
using jettest::mdbFixture;

namespace {

const QStringList kTables = {QStringLiteral("grammatik"), QStringLiteral("rechtschreibung"),
                             QStringLiteral("zeiten")};

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool isFixtureStore(const QString& path) {
    for (const QString& table : kTables)
        if (jettest::storeDump(path, table) != jettest::expectedDump(table))
            return false;
    return true;
}

class ResolveJet : public ::testing::Test {
protected:
    QString folder() const { return folder_.isEmpty() ? dir_.path() : folder_; }
    QString db1() const { return QDir(folder()).filePath(QStringLiteral("db1.mdb")); }
    QByteArray original() const { return testsupport::readFile(mdbFixture(QStringLiteral("made/db1.mdb"))); }
    void placeDb1(const QString& fixture = QStringLiteral("made/db1.mdb")) {
        testsupport::writeFile(db1(), testsupport::readFile(mdbFixture(fixture)));
    }
    // A stand-in converter: a shell script with the given body.
    QString script(const QString& body) {
        const QString path = scripts_.filePath(QStringLiteral("converter-%1.sh").arg(++scriptCount_));
        testsupport::writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir_;
    QString folder_; // when set, used instead of dir_
    QTemporaryDir scripts_;
    int scriptCount_ = 0;
};

TEST_F(ResolveJet, ConvertsOnceAndKeepsTheOriginalBesideIt) {
    WORTAVA_REQUIRE_SHARED();
    placeDb1();
    QElapsedTimer clock;
    clock.start();
    const ResolvedDatabase resolved = resolveQuestionDatabase(folder());
    std::printf("automatic conversion of made/db1.mdb: %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(resolved.path, db1());
    EXPECT_TRUE(resolved.writable);
    EXPECT_TRUE(resolved.readOnlyReason.isEmpty());
    EXPECT_TRUE(isFixtureStore(db1()));
    EXPECT_EQ(testsupport::readFile(dir_.filePath(QStringLiteral("db1-access.mdb"))), original());
    EXPECT_EQ(entries(folder()), (QStringList{"db1-access.mdb", "db1.mdb"}));

    // From now on the converted store is used as it is.
    const QByteArray converted = testsupport::readFile(db1());
    EXPECT_EQ(resolveQuestionDatabase(folder()).path, db1());
    EXPECT_EQ(testsupport::readFile(db1()), converted);
    EXPECT_EQ(entries(folder()), (QStringList{"db1-access.mdb", "db1.mdb"}));
}

TEST_F(ResolveJet, NeverReplacesAnEarlierKeptOriginal) {
    WORTAVA_REQUIRE_SHARED();
    placeDb1();
    testsupport::writeFile(dir_.filePath(QStringLiteral("db1-access.mdb")), "frühere Sicherung");
    testsupport::writeFile(dir_.filePath(QStringLiteral("db1-access-2.mdb")), "noch eine");
    resolveQuestionDatabase(folder());
    EXPECT_EQ(testsupport::readFile(dir_.filePath(QStringLiteral("db1-access.mdb"))),
              QByteArray("frühere Sicherung"));
    EXPECT_EQ(testsupport::readFile(dir_.filePath(QStringLiteral("db1-access-2.mdb"))),
              QByteArray("noch eine"));
    EXPECT_EQ(testsupport::readFile(dir_.filePath(QStringLiteral("db1-access-3.mdb"))), original());
    EXPECT_TRUE(isFixtureStore(db1()));
}

TEST_F(ResolveJet, KeepsAReadOnlyFileReadOnly) {
    WORTAVA_REQUIRE_SHARED();
    placeDb1();
    QFile::setPermissions(db1(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    resolveQuestionDatabase(folder());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(db1()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(isFixtureStore(db1()));
}

// Each bad file is refused with a German message and the folder stays exactly as it was.
TEST_F(ResolveJet, RefusesDamagedAndForeignFilesAndChangesNothing) {
    WORTAVA_REQUIRE_SHARED();
    QStringList files;
    for (const QString& sub : {QStringLiteral("bad"), QStringLiteral("real")})
        for (const QString& name : QDir(mdbFixture(sub)).entryList({"*.mdb"}, QDir::Files, QDir::Name))
            files << sub + QLatin1Char('/') + name;
    files << QStringLiteral("made/edge.mdb");
    ASSERT_GE(files.size(), 15);
    for (const QString& fixture : files) {
        SCOPED_TRACE(fixture.toStdString());
        placeDb1(fixture);
        try {
            resolveQuestionDatabase(folder());
            ADD_FAILURE() << "accepted";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("db1.mdb"))) << e.message().toStdString();
            if (fixture.startsWith(QLatin1String("real/")) || fixture.endsWith(QLatin1String("edge.mdb"))) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("„grammatik“"))) << e.message().toStdString();
            }
        }
        EXPECT_EQ(testsupport::readFile(db1()), testsupport::readFile(mdbFixture(fixture)));
        EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
    }
}

// Told from the header alone: the converter never runs and the folder stays as it was.
TEST_F(ResolveJet, RefusesEncryptedAndPasswordProtectedFilesWithoutConverting) {
    WORTAVA_REQUIRE_SHARED();
    const jettest::Lock cases[] = {
        {"made/db1.mdb", 0, "Kennwort", "„db1.mdb“ ist mit einem Kennwort geschützt"},
        {"real/testV1997.mdb", 0x0badf00d, "", "„db1.mdb“ ist verschlüsselt"},
    };
    const QString ran = scripts_.filePath(QStringLiteral("ran"));
    ResolveOptions options;
    options.converter = script(QStringLiteral("touch '%1'; exit 1").arg(ran));
    for (const jettest::Lock& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QByteArray locked = jettest::lockedFixture(c);
        testsupport::writeFile(db1(), locked);
        try {
            resolveQuestionDatabase(folder(), options);
            ADD_FAILURE() << "accepted";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("ohne Kennwort")));
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("Die Datei wurde nicht verändert.")));
        }
        EXPECT_FALSE(QFileInfo::exists(ran));
        EXPECT_EQ(testsupport::readFile(db1()), locked);
        EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
    }
    // Access 2007 and later: encrypted in place, or an encrypted Office package.
    const QByteArray ace =
        jettest::aceCopy(testsupport::readFile(mdbFixture(QStringLiteral("made/db1.mdb"))));
    const QByteArray newer[] = {
        jettest::officeEncryptedCopy(ace, 4, 4, 0x40),
        jettest::compoundFile({QStringLiteral("EncryptedPackage"), QStringLiteral("EncryptionInfo")}),
    };
    for (const QByteArray& locked : newer) {
        testsupport::writeFile(db1(), locked);
        try {
            resolveQuestionDatabase(folder(), options);
            ADD_FAILURE() << "accepted";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                "Die Access-Datei „db1.mdb“ ist verschlüsselt und mit einem Kennwort geschützt")))
                << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(ran));
        EXPECT_EQ(testsupport::readFile(db1()), locked);
    }
}

TEST_F(ResolveJet, PlaysFromATemporaryCopyWhenTheFolderCannotBeWritten) {
    WORTAVA_REQUIRE_SHARED();
    placeDb1();
    ResolveOptions options;
    options.folderWritable = false;
    const ResolvedDatabase first = resolveQuestionDatabase(folder(), options);
    EXPECT_FALSE(first.writable);
    EXPECT_TRUE(first.readOnlyReason.contains(QStringLiteral("schreibgeschützt")))
        << first.readOnlyReason.toStdString();
    EXPECT_TRUE(first.readOnlyReason.contains(QStringLiteral("vorübergehenden Kopie")));
    EXPECT_FALSE(first.path.startsWith(folder()));
    EXPECT_TRUE(isFixtureStore(first.path));
    EXPECT_EQ(testsupport::readFile(db1()), original());
    EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
    // Every screen resolves again when it opens: the copy is made once per run.
    EXPECT_EQ(resolveQuestionDatabase(folder(), options).path, first.path);
}

// The same without the seam; chmod does not stop root, so this half runs only for other users.
TEST_F(ResolveJet, PlaysFromATemporaryCopyInAReallyReadOnlyFolder) {
    WORTAVA_REQUIRE_SHARED();
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where a folder without write permission can still be written; "
                        "PlaysFromATemporaryCopyWhenTheFolderCannotBeWritten covers the decision";
    placeDb1();
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    const ResolvedDatabase resolved = resolveQuestionDatabase(folder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(resolved.writable);
    EXPECT_TRUE(isFixtureStore(resolved.path));
    EXPECT_EQ(testsupport::readFile(db1()), original());
    EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
}

TEST_F(ResolveJet, AHangingOrCrashingConverterChangesNothing) {
    WORTAVA_REQUIRE_SHARED();
    struct Case {
        const char* name;
        QString body;
        const char* message;
    };
    const Case cases[] = {
        {"hangs after writing half a file", "head -c 5000 \"$5\" > \"$6\"; exec sleep 60", "zu lange"},
        {"crashes", "head -c 5000 \"$5\" > \"$6\"; kill -SEGV $$", "beschädigt"},
        {"floods its output", "yes 'libmdb: warning' | head -c 30000000; exit 4", "beschädigt"},
        {"reports success without a file", "exit 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeDb1();
        ResolveOptions options;
        options.converter = script(c.body);
        options.timeoutMs = 1500;
        QElapsedTimer clock;
        clock.start();
        try {
            resolveQuestionDatabase(folder(), options);
            ADD_FAILURE() << "accepted";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(testsupport::readFile(db1()), original());
        EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
    }
    ResolveOptions missing;
    missing.converter = dir_.filePath(QStringLiteral("fehlt"));
    try {
        resolveQuestionDatabase(folder(), missing);
        ADD_FAILURE() << "accepted";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("wortava-import-mdb"))) << e.message().toStdString();
    }
    EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
}

// The limits follow the bytes the source holds, not the length it claims, and the tool is told the
// program's own time limit.
TEST_F(ResolveJet, TheChildRunsWithLimitsThatFollowTheSource) {
    const QString real = dir_.filePath(QStringLiteral("drei.mdb"));
    testsupport::writeFile(real, QByteArray(3 << 20, 'x'));
    const QString sparse = dir_.filePath(QStringLiteral("leer.mdb"));
    testsupport::writeFile(sparse, "x");
    ASSERT_TRUE(QFile::resize(sparse, qint64(1) << 40));
    const std::int64_t held = storedBytes(sparse); // one block of the file system, or none
    ASSERT_LT(held, 1 << 16) << "no sparse files here";
    const struct {
        QString source;
        int timeoutMs;
        QString limits; // core size, address space in KiB, --time-limit
    } cases[] = {
        {real, 0, QStringLiteral("0 286720 --time-limit 8")}, // 256 MiB + 8 × 3 MiB; 5 s + 1 s per MiB
        {real, 1500, QStringLiteral("0 286720 --time-limit 2")},
        {sparse, 0, QStringLiteral("0 %1 --time-limit %2").arg(262144 + held / 128).arg(held ? 6 : 5)},
        {QStringLiteral("fehlt"), 0, QStringLiteral("0 262144 --time-limit 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits.toStdString());
        const ConverterRun run =
            runConverter(script("echo \"wortava-import-mdb: $(ulimit -c) $(ulimit -v) $2 $3\"; exit 9"),
                         c.source, QStringLiteral("b"), c.timeoutMs);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 9);
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(run.message.startsWith(QStringLiteral("0 "))) << run.message.toStdString();
#else
        EXPECT_EQ(run.message, c.limits);
#endif
    }
}

// A real crash (no cleanup runs) at one step of the replacement: db1.mdb is always usable, and the
// next start finishes the job with the original kept byte for byte.
class ResolveJetCrash : public ResolveJet {
protected:
    void crashAt(ConversionStep step, bool db1Converted, bool originalKept) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The death-test child runs the test again from its start: it must work in the parent's folder.
        constexpr const char* kFolderVariable = "WORTAVA_TEST_CRASH_FOLDER";
        const bool child = qEnvironmentVariableIsSet(kFolderVariable);
        if (child) {
            dir_.remove();
            scripts_.remove();
        } else
            qputenv(kFolderVariable, dir_.path().toUtf8());
        folder_ = qEnvironmentVariable(kFolderVariable);
        auto file = [&](const char* name) { return QDir(folder()).filePath(QString::fromUtf8(name)); };

        placeDb1();
        ResolveOptions options;
        options.onStep = [step](ConversionStep now) {
            if (now == step)
                ::_exit(3);
        };
        EXPECT_EXIT(resolveQuestionDatabase(folder(), options), ::testing::ExitedWithCode(3), "");
        qunsetenv(kFolderVariable);

        // Just as the crash left it.
        ASSERT_EQ(sniffIsSqlite(db1()), db1Converted);
        if (db1Converted) {
            EXPECT_TRUE(isFixtureStore(db1()));
        } else {
            EXPECT_EQ(testsupport::readFile(db1()), original());
        }
        ASSERT_EQ(QFileInfo::exists(file("db1-access.mdb")), originalKept);
        if (originalKept) {
            EXPECT_EQ(testsupport::readFile(file("db1-access.mdb")), original());
        }
        EXPECT_EQ(QDir(folder()).entryList({".db1-umwandlung-*"}, QDir::Dirs | QDir::Hidden).size(), 1)
            << "the crash should leave its work folder";

        // The next start.
        const ResolvedDatabase again = resolveQuestionDatabase(folder());
        EXPECT_TRUE(again.writable);
        EXPECT_TRUE(isFixtureStore(db1()));
        // A second kept name only when the crash came after the first and before the replacement.
        QStringList expected{"db1-access.mdb", "db1.mdb"};
        if (originalKept && !db1Converted)
            expected.prepend(QStringLiteral("db1-access-2.mdb"));
        EXPECT_EQ(entries(folder()), expected);
        for (const QString& name : entries(folder())) {
            if (name.startsWith(QLatin1String("db1-access"))) {
                EXPECT_EQ(testsupport::readFile(QDir(folder()).filePath(name)), original())
                    << name.toStdString();
            }
        }
    }
    static bool sniffIsSqlite(const QString& path) {
        return testsupport::readFile(path).startsWith(QByteArray("SQLite format 3\0", 16));
    }
};

TEST_F(ResolveJetCrash, AfterConverting) {
    WORTAVA_REQUIRE_SHARED();
    crashAt(ConversionStep::Converted, false, false);
}

TEST_F(ResolveJetCrash, AfterKeepingTheOriginal) {
    WORTAVA_REQUIRE_SHARED();
    crashAt(ConversionStep::OriginalKept, false, true);
}

TEST_F(ResolveJetCrash, AfterReplacing) {
    WORTAVA_REQUIRE_SHARED();
    crashAt(ConversionStep::Replaced, true, true);
}

// Seeded random damage past the header: each copy is either converted, with the damaged original kept
// byte for byte, or refused with db1.mdb untouched; the program itself never goes down.
TEST_F(ResolveJet, RandomlyDamagedCopiesAreConvertedOrRefusedCleanly) {
    WORTAVA_REQUIRE_SHARED();
    int converted = 0;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QByteArray bytes = original();
        const int flips = 1 << random.bounded(7);
        for (int i = 0; i < flips; ++i)
            bytes[static_cast<qsizetype>(random.bounded(4096, static_cast<int>(bytes.size())))] =
                static_cast<char>(random.bounded(256));
        for (const QString& name : entries(folder()))
            QFile::remove(QDir(folder()).filePath(name));
        testsupport::writeFile(db1(), bytes);
        try {
            const ResolvedDatabase resolved = resolveQuestionDatabase(folder());
            EXPECT_EQ(resolved.path, db1());
            EXPECT_EQ(testsupport::readFile(QDir(folder()).filePath(QStringLiteral("db1-access.mdb"))),
                      bytes);
            Database db(resolved.path, OpenMode::ReadOnly); // a sound SQLite file
            ++converted;
        } catch (const StoreError& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(testsupport::readFile(db1()), bytes);
            EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
        }
    }
    std::printf("%d of 40 randomly damaged copies were still convertible\n", converted);
}

TEST_F(ResolveJet, LeavesTheSqliteStoreAloneAndRefusesUnknownFiles) {
    testsupport::writeFile(db1(), {});
    EXPECT_THROW(resolveQuestionDatabase(folder()), StoreError);
    testsupport::writeFile(db1(), "Dies ist keine Datenbank");
    EXPECT_THROW(resolveQuestionDatabase(folder()), StoreError);
    QFile::remove(db1());
    testsupport::writeFile(db1(), {});
    {
        Database db(db1(), OpenMode::ReadWrite);
        db.exec(schemaSql().toUtf8().constData());
    }
    const QByteArray before = testsupport::readFile(db1());
    const ResolvedDatabase resolved = resolveQuestionDatabase(folder());
    EXPECT_EQ(resolved.path, db1());
    EXPECT_TRUE(resolved.writable);
    EXPECT_EQ(testsupport::readFile(db1()), before);
    EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
}

// The program killed while its converter runs: the converter goes with it (it is told by the kernel,
// not by a clock), and the work folder left behind is removed at the next start.
TEST_F(ResolveJet, AProgramKilledDuringAConversionLeavesNoConverterAndNoWorkFolder) {
    WORTAVA_REQUIRE_SHARED();
    constexpr const char* kFolderVariable = "WORTAVA_TEST_KILL_FOLDER";
    constexpr const char* kConverterVariable = "WORTAVA_TEST_KILL_CONVERTER";
    if (qEnvironmentVariableIsSet(kFolderVariable)) { // the program's half: it blocks in the conversion
        dir_.remove();                                // killed, it removes nothing itself
        scripts_.remove();
        ResolveOptions options;
        options.converter = qEnvironmentVariable(kConverterVariable);
        options.timeoutMs = 3600 * 1000; // only the kill ends it
        resolveQuestionDatabase(qEnvironmentVariable(kFolderVariable), options);
        ADD_FAILURE() << "the conversion ended";
        return;
    }
    placeDb1();
    // The converter says it runs, then waits for ever, holding the latch open while it lives.
    const QString latch = scripts_.filePath(QStringLiteral("latch"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(latch).constData(), 0600), 0);
    const QString converter = script(QStringLiteral("exec 9>'%1'\necho $$ >&9\nexec sleep 3600").arg(latch));
    const int fd = ::open(QFile::encodeName(latch).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Waits for the latch to be readable (or, once its writer is gone, at its end); no clock decides
    // the outcome, the bound only keeps a broken run from hanging.
    const auto readLatch = [fd] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 120000) != 1)
            return QByteArray("(timed out)");
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        return n < 0 ? QByteArray("(error)") : QByteArray(buffer, n);
    };

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFolderVariable), folder());
    env.insert(QString::fromLatin1(kConverterVariable), converter);
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ResolveJet."
                                  "AProgramKilledDuringAConversionLeavesNoConverterAndNoWorkFolder")});
    ASSERT_TRUE(program.waitForStarted());
    const QByteArray started = readLatch();
    const pid_t converterPid = static_cast<pid_t>(started.trimmed().toLong());
    ASSERT_GT(converterPid, 0) << started.toStdString();
    program.kill();
    ASSERT_TRUE(program.waitForFinished());

    const QByteArray after = readLatch();
    EXPECT_TRUE(after.isEmpty()) << "the converter still runs: " << after.toStdString();
    ::close(fd);
    if (!after.isEmpty())
        ::kill(converterPid, SIGKILL);

    QStringList left = entries(folder());
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".db1-umwandlung-")));
    removeLeftoverConversionWork(folder()); // as the program does at its start
    EXPECT_EQ(entries(folder()), QStringList{"db1.mdb"});
    EXPECT_EQ(testsupport::readFile(db1()), original());
}

// Only what a conversion of ours leaves is removed: no link is followed, no other name, no other
// owner's folder, nothing while another instance converts.
TEST_F(ResolveJet, OnlyTheProgramsOwnLeftoverWorkFoldersAreRemoved) {
    const QString outside = scripts_.filePath(QStringLiteral("draussen"));
    ASSERT_TRUE(QDir().mkpath(outside));
    testsupport::writeFile(outside + QStringLiteral("/wichtig.txt"), "bleibt");
    const auto in = [&](const char* name) { return QDir(folder()).filePath(QString::fromUtf8(name)); };
    testsupport::writeFile(db1(), "bleibt");

    ASSERT_TRUE(QDir().mkdir(in(".db1-umwandlung-Ab12cd")));
    testsupport::writeFile(in(".db1-umwandlung-Ab12cd/db1.mdb"), "halb");
    ASSERT_TRUE(QFile::link(outside, in(".db1-umwandlung-Ab12cd/verweis")));
    ASSERT_TRUE(QFile::link(outside, in(".db1-umwandlung-link01")));
    ASSERT_TRUE(QDir().mkdir(in(".db1-umwandlung-kurz")));
    ASSERT_TRUE(QDir().mkpath(in(".db1-umwandlung-tief01/ordner")));
    QStringList kept = {".db1-umwandlung-kurz", ".db1-umwandlung-link01", ".db1-umwandlung-tief01"};
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkdir(in(".db1-umwandlung-fremd1")));
        ASSERT_EQ(::chown(QFile::encodeName(in(".db1-umwandlung-fremd1")).constData(), 65534, 65534), 0);
        kept << ".db1-umwandlung-fremd1";
    }
    kept << "db1.mdb";
    kept.sort();

    {
        // Another instance converting holds the folder's lock: its work folder is not left over.
        const int lock = ::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        removeLeftoverConversionWork(folder());
        EXPECT_TRUE(QFileInfo::exists(in(".db1-umwandlung-Ab12cd/db1.mdb")));
        ::close(lock);
    }
    removeLeftoverConversionWork(folder());
    EXPECT_EQ(entries(folder()), kept);
    EXPECT_EQ(testsupport::readFile(outside + QStringLiteral("/wichtig.txt")), QByteArray("bleibt"));
    EXPECT_TRUE(QFileInfo(in(".db1-umwandlung-tief01/ordner")).isDir());
    EXPECT_EQ(testsupport::readFile(db1()), QByteArray("bleibt"));
}

} // namespace
