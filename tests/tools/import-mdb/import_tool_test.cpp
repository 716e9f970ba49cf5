// SPDX-License-Identifier: EUPL-1.2
#include "jet_support.h"
#include "questiondb.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using jettest::mdbFixture;

namespace {

const QStringList kTables = {QStringLiteral("grammatik"), QStringLiteral("rechtschreibung"),
                             QStringLiteral("zeiten")};

struct ToolRun {
    int code = -1; // -1: crashed or did not finish
    QString output;
};

ToolRun runTool(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(jettest::converterTool(), args);
    ToolRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    return run;
}

void expectStoreMatchesFixture(const QString& store) {
    for (const QString& table : kTables)
        EXPECT_EQ(jettest::storeDump(store, table), jettest::expectedDump(table)) << table.toStdString();
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ImportTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(jettest::converterTool()).isExecutable()) << "build wortava-import-mdb first";
    }
    QString copyOf(const QString& fixture, const QString& name) {
        const QString path = dir_.filePath(name);
        testsupport::writeFile(path, testsupport::readFile(mdbFixture(fixture)));
        return path;
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(ImportTool, ConvertsTheFixtureBesideTheSourceByDefault) {
    WORTAVA_REQUIRE_SHARED();
    const QString source = copyOf(QStringLiteral("made/db1.mdb"), QStringLiteral("schule.mdb"));
    QElapsedTimer clock;
    clock.start();
    const ToolRun run = runTool({source});
    const qint64 ms = clock.elapsed();
    ASSERT_EQ(run.code, 0) << run.output.toStdString();
    std::printf("conversion of made/db1.mdb by the tool: %lld ms (process start included)\n",
                static_cast<long long>(ms));
    EXPECT_TRUE(run.output.contains(QStringLiteral("rechtschreibung: 10 Zeilen")))
        << run.output.toStdString();
    EXPECT_TRUE(
        run.output.contains(QStringLiteral("Nächster Schritt: Legen Sie die neue Datei als db1.mdb in den "
                                           "Arbeitsordner")))
        << run.output.toStdString();
    expectStoreMatchesFixture(dir_.filePath(QStringLiteral("schule.sqlite")));
    EXPECT_EQ(testsupport::readFile(source),
              testsupport::readFile(mdbFixture(QStringLiteral("made/db1.mdb"))));
    EXPECT_EQ(entries(dir_.path()), (QStringList{"schule.mdb", "schule.sqlite"}));
}

TEST_F(ImportTool, ExitCodesTellWhatWentWrong) {
    WORTAVA_REQUIRE_SHARED();
    const QString good = copyOf(QStringLiteral("made/db1.mdb"), QStringLiteral("db1.mdb"));
    const QString target = dir_.filePath(QStringLiteral("neu.sqlite"));
    struct Case {
        const char* name;
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {"no arguments", {}, 1},
        {"unknown option", {"--bogus", good, target}, 1},
        {"three paths", {good, target, target}, 1},
        {"source is target", {"--force", good, good}, 1},
        {"missing source", {dir_.filePath("fehlt.mdb"), target}, 2},
        {"plain text", {mdbFixture("bad/text.mdb"), target}, 3},
        {"empty file", {mdbFixture("bad/empty.mdb"), target}, 3},
        {"foreign signature", {mdbFixture("bad/badsig.mdb"), target}, 3},
        {"unknown version", {mdbFixture("bad/badver.mdb"), target}, 4},
        {"Jet 3 without question tables", {mdbFixture("real/testV1997.mdb"), target}, 5},
        {"Jet 4 without question tables", {mdbFixture("real/testV2000.mdb"), target}, 5},
        {"compressed Unicode, no question tables", {mdbFixture("real/testUnicodeCompV2003.mdb"), target}, 5},
        {"numeric columns, no question tables", {mdbFixture("real/mdb-reader-V2003-numeric.mdb"), target}, 5},
        {"other table", {mdbFixture("made/edge.mdb"), target}, 5},
        {"folder not writable", {good, "/proc/wortava-neu.sqlite"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.code, c.code) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("wortava-import-mdb"))) << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_EQ(testsupport::readFile(good), testsupport::readFile(mdbFixture(QStringLiteral("made/db1.mdb"))));
    EXPECT_EQ(entries(dir_.path()), QStringList{"db1.mdb"});
}

TEST_F(ImportTool, AFileThatIsAlreadyAWortavaDatabaseIsSaidToBeOne) {
    const QString store = testsupport::makeQuestionDb(dir_.path(), {testsupport::row("G?", "das", "die")});
    const QByteArray before = testsupport::readFile(store);
    const ToolRun run = runTool({store});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.output.contains(QStringLiteral("ist schon eine Wortava-Fragendatenbank und muss nicht "
                                                   "umgewandelt werden")))
        << run.output.toStdString();
    EXPECT_EQ(testsupport::readFile(store), before);
    EXPECT_EQ(entries(dir_.path()), QStringList{"db1.mdb"});
}

// The header tells when Access encrypted the pages or set a password: the tool says so and how to
// undo it, instead of taking enciphered pages for damage or reading past the password.
TEST_F(ImportTool, RefusesEncryptedAndPasswordProtectedFiles) {
    WORTAVA_REQUIRE_SHARED();
    const jettest::Lock cases[] = {
        {"real/testV1997.mdb", 0, "geheim", "ist mit einem Kennwort geschützt"}, // Jet 3
        {"real/testV1997.mdb", 0x1234abcd, "", "ist verschlüsselt und kann"},
        {"made/db1.mdb", 0, "Lehrerzimmer", "ist mit einem Kennwort geschützt"}, // Jet 4
        {"made/db1.mdb", 1, "", "ist verschlüsselt und kann"},
        {"made/db1.mdb", 0x9e3779b9, "€", "ist verschlüsselt und mit einem Kennwort geschützt"},
    };
    const QString source = dir_.filePath(QStringLiteral("schule.mdb"));
    const QString target = dir_.filePath(QStringLiteral("schule.sqlite"));
    for (const jettest::Lock& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.password);
        const QByteArray locked = jettest::lockedFixture(c);
        testsupport::writeFile(source, locked);
        const ToolRun run = runTool({source});
        EXPECT_EQ(run.code, 8) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.says))) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("zuerst in Access ohne Kennwort")))
            << run.output.toStdString();
        EXPECT_EQ(testsupport::readFile(source), locked);
        EXPECT_EQ(entries(dir_.path()), QStringList{"schule.mdb"});
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Access 2007 and later encrypt in place once a database password is set (the key and the
// EncryptionInfo version in the header page); Office also wraps whole files in an encrypted package.
// Test files are made here, as the formats describe them: no such fixture can be shared.
TEST_F(ImportTool, RefusesLockedAccess2007FilesAndEncryptedOfficePackages) {
    WORTAVA_REQUIRE_SHARED();
    const QByteArray ace =
        jettest::aceCopy(testsupport::readFile(mdbFixture(QStringLiteral("made/db1.mdb"))));
    const QStringList package = {QStringLiteral("EncryptionInfo"), QStringLiteral("EncryptedPackage")};
    const struct {
        const char* what;
        QByteArray bytes;
        int code;
        const char* says;
    } cases[] = {
        {"ACE, password field", jettest::lockedCopy(ace, 0, QStringLiteral("Lehrerzimmer")), 8,
         "ist mit einem Kennwort geschützt"},
        {"ACE, agile (Access 2010 and later)", jettest::officeEncryptedCopy(ace, 4, 4, 0x40), 8,
         "ist verschlüsselt und mit einem Kennwort geschützt"},
        {"ACE, standard AES", jettest::officeEncryptedCopy(ace, 4, 2, 0x24), 8, "ist verschlüsselt"},
        {"ACE, RC4 CryptoAPI (Access 2007)", jettest::officeEncryptedCopy(ace, 3, 2, 0x04), 8,
         "ist verschlüsselt"},
        {"ACE 2016, unknown provider", jettest::officeEncryptedCopy(jettest::aceCopy(ace, 5), 4, 3, 0), 8,
         "ist verschlüsselt"},
        {"encrypted Office package", jettest::compoundFile(package), 8, "ist verschlüsselt"},
        {"encrypted package, looping directory chain", jettest::compoundFile(package, true), 8,
         "ist verschlüsselt"},
        {"compound file of something else", jettest::compoundFile({QStringLiteral("WordDocument")}), 3,
         "keine Access-Datenbank"},
        {"compound file, looping directory chain", jettest::compoundFile({}, true), 3,
         "keine Access-Datenbank"},
    };
    const QString source = dir_.filePath(QStringLiteral("schule.accdb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(source, c.bytes);
        const ToolRun run = runTool({source});
        EXPECT_EQ(run.code, c.code) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.says))) << run.output.toStdString();
        if (c.code == 8) {
            EXPECT_TRUE(run.output.contains(QStringLiteral("zuerst in Access ohne Kennwort")))
                << run.output.toStdString();
        }
        EXPECT_EQ(testsupport::readFile(source), c.bytes);
        EXPECT_EQ(entries(dir_.path()), QStringList{"schule.accdb"});
    }
    // The same file unlocked is read (the ACE header page is laid out as Jet 4's).
    testsupport::writeFile(source, ace);
    const ToolRun open = runTool({"--quiet", source});
    EXPECT_EQ(open.code, 0) << open.output.toStdString();
}

TEST_F(ImportTool, ReplacesAnExistingTargetOnlyWithForce) {
    WORTAVA_REQUIRE_SHARED();
    const QString source = copyOf(QStringLiteral("made/db1.mdb"), QStringLiteral("db1.mdb"));
    const QString target = dir_.filePath(QStringLiteral("fragen.sqlite"));
    testsupport::writeFile(target, "schon da");

    const ToolRun refused = runTool({source, target});
    EXPECT_EQ(refused.code, 6) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("--force")));
    EXPECT_EQ(testsupport::readFile(target), QByteArray("schon da"));

    const ToolRun forced = runTool({"--force", "--quiet", source, target});
    EXPECT_EQ(forced.code, 0) << forced.output.toStdString();
    EXPECT_TRUE(forced.output.isEmpty()) << forced.output.toStdString();
    expectStoreMatchesFixture(target);
    EXPECT_EQ(entries(dir_.path()), (QStringList{"db1.mdb", "fragen.sqlite"}));
}

// Each damaged copy ends in an exit code of its own, not in a crash, and leaves nothing behind.
TEST_F(ImportTool, RefusesEveryDamagedCopy) {
    WORTAVA_REQUIRE_SHARED();
    const QStringList bad =
        QDir(mdbFixture(QStringLiteral("bad"))).entryList({"*.mdb"}, QDir::Files, QDir::Name);
    ASSERT_GE(bad.size(), 10);
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        const QString source = copyOf(QStringLiteral("bad/") + name, name);
        const QString target = dir_.filePath(QStringLiteral("out.sqlite"));
        const ToolRun run = runTool({source, target});
        EXPECT_TRUE(run.code >= 3 && run.code <= 5)
            << "exit " << run.code << ": " << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(testsupport::readFile(source),
                  testsupport::readFile(mdbFixture(QStringLiteral("bad/") + name)));
        EXPECT_EQ(entries(dir_.path()), QStringList{name});
        QFile::remove(source);
    }
}

// A tool killed at any moment leaves either no target or a complete one.
TEST_F(ImportTool, KilledMidwayLeavesNoHalfWrittenTarget) {
    WORTAVA_REQUIRE_SHARED();
    const QString source = copyOf(QStringLiteral("made/db1.mdb"), QStringLiteral("db1.mdb"));
    int complete = 0;
    for (int delayUs = 0; delayUs <= 30000; delayUs += 1500) {
        SCOPED_TRACE(delayUs);
        const QString target = dir_.filePath(QStringLiteral("ziel-%1.sqlite").arg(delayUs));
        QProcess process;
        process.start(jettest::converterTool(), {"--quiet", source, target});
        ASSERT_TRUE(process.waitForStarted());
        QThread::usleep(static_cast<unsigned long>(delayUs));
        process.kill();
        process.waitForFinished();
        if (QFileInfo::exists(target)) {
            expectStoreMatchesFixture(target);
            ++complete;
        }
    }
    std::printf("%d of 21 killed runs had already finished their target\n", complete);
}

namespace {

// The same damage on every machine: splitmix64, as used when the seeds were searched.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed)
        : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = state_ += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

constexpr qsizetype kJet3Page = 2048;
// The catalogue of real/testV1997.mdb: its table definition, the page with its usage map, its rows.
constexpr int kCataloguePages[] = {2, 6, 18};
constexpr qsizetype kCatalogueMap = 6 * kJet3Page + 1915;

// `count` random bytes over the catalogue pages.
QByteArray withRandomCatalogueBytes(QByteArray file, std::uint64_t seed, int count) {
    SplitMix random(seed);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t r = random.next();
        const int page = kCataloguePages[(r & 0xff) % std::size(kCataloguePages)];
        file[page * kJet3Page + static_cast<qsizetype>((r >> 8) % kJet3Page)] = static_cast<char>(r >> 32);
    }
    return file;
}

// How much of the first `length` bytes of the file is in the page cache.
qint64 residentBytes(int fd, qint64 length) {
    void* map = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(static_cast<size_t>((length + page - 1) / page));
    qint64 bytes = -1;
    if (::mincore(map, static_cast<size_t>(length), resident.data()) == 0)
        bytes = page * std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    ::munmap(map, static_cast<size_t>(length));
    return bytes;
}

} // namespace

// Run by a teacher or a script, the tool has no parent watching the clock: it stops itself.
TEST_F(ImportTool, AnEndlessCatalogueReadEndsAtTheToolsOwnLimitInGerman) {
    WORTAVA_REQUIRE_SHARED();
    // libmdb guards its page walk against the loops random bytes make (12,000 seeds over these pages
    // ended or crashed), but an unknown usage-map kind makes it read page by page to the end of the
    // file, and the file may claim any length: sparse, 256 GiB take it about five minutes.
    QByteArray bytes = testsupport::readFile(mdbFixture(QStringLiteral("real/testV1997.mdb")));
    ASSERT_EQ(bytes[kCatalogueMap], '\0') << "the catalogue's usage map moved";
    bytes[kCatalogueMap] = 7;
    const QString source = dir_.filePath(QStringLiteral("endlos.mdb"));
    testsupport::writeFile(source, bytes);
    if (!QFile::resize(source, qint64(256) << 30))
        GTEST_SKIP() << "this file system has no sparse files";
    QFile sourceFd(source);
    ASSERT_TRUE(sourceFd.open(QIODevice::ReadOnly));
    const QString target = dir_.filePath(QStringLiteral("neu.sqlite"));
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        QElapsedTimer clock;
        clock.start();
        QStringList args{QStringLiteral("--time-limit"), QStringLiteral("2"), source, target};
        if (verbose)
            args.prepend(QStringLiteral("--verbose"));
        const ToolRun run = runTool(args);
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_EQ(run.code, 9) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("dauerte länger als 2 s")))
            << run.output.toStdString();
        EXPECT_EQ(run.output.contains(QStringLiteral("brute force")), verbose) << run.output.toStdString();
        EXPECT_LT(run.output.size(), 70 * 1024);
        EXPECT_EQ(entries(dir_.path()), QStringList{"endlos.mdb"}) << "the temporary file is gone";
    }

    // Without --time-limit the bounds follow the 118 KB the file holds, not the 256 GiB it claims, and
    // what it reads does not stay in the page cache meanwhile (it did, by gigabytes).
    ::posix_fadvise(sourceFd.handle(), 0, 0, POSIX_FADV_DONTNEED);
    const ToolRun run = runTool({QStringLiteral("--verbose"), source, target});
    EXPECT_EQ(run.code, 9) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("dauerte länger als 6 s"))) << run.output.toStdString();
#ifndef WORTAVA_ASAN
    EXPECT_TRUE(run.output.contains(QStringLiteral("Grenzen: 6 s, Speicher 256 MiB")))
        << run.output.toStdString();
#endif
    EXPECT_LT(residentBytes(sourceFd.handle(), qint64(64) << 30), qint64(256) << 20);
}

TEST_F(ImportTool, TheLibrarysEnglishNotesAndCrashesNeverReachTheUser) {
    WORTAVA_REQUIRE_SHARED();
    const QByteArray real = testsupport::readFile(mdbFixture(QStringLiteral("real/testV1997.mdb")));
    const struct {
        const char* what;
        std::uint64_t seed;
        int bytes;
        int code;
        const char* note; // what the library writes about it, English
    } cases[] = {
        {"a catalogue column of type 0", 432, 32, 5, "mdb_col_to_string"},
#ifndef WORTAVA_ASAN // the sanitizer takes over the crash
        {"a damaged catalogue the library crashes on", 533, 32, 4, nullptr},
#endif
    };
    const QString target = dir_.filePath(QStringLiteral("neu.sqlite"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = dir_.filePath(QStringLiteral("kaputt.mdb"));
        testsupport::writeFile(source, withRandomCatalogueBytes(real, c.seed, c.bytes));
        const ToolRun run = runTool({source, target});
        EXPECT_EQ(run.code, c.code) << run.output.toStdString();
        for (const QString& line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith(QStringLiteral("wortava-import-mdb: "))) << line.toStdString();
        if (c.note) {
            const ToolRun verbose = runTool({QStringLiteral("--verbose"), source, target});
            EXPECT_TRUE(verbose.output.contains(QString::fromUtf8(c.note))) << verbose.output.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}
