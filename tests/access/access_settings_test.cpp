// SPDX-License-Identifier: EUPL-1.2
#include "platform/access/AccessSettings.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wortava;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

int fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

QString settingLine(const QByteArray& file, const char* key) {
    const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(QLatin1String(key)),
                                QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(file)).captured(1);
}

// Replaces the key's line by `line`, or drops it for an empty `line`.
QByteArray withLine(QByteArray file, const char* key, const QByteArray& line) {
    const QRegularExpression re(QStringLiteral("^%1=.*\\n").arg(QLatin1String(key)),
                                QRegularExpression::MultilineOption);
    QString text = QString::fromUtf8(file);
    text.replace(re, line.isEmpty() ? QString() : QString::fromUtf8(line) + QLatin1Char('\n'));
    return text.toUtf8();
}

QByteArray base64Of(int bytes) {
    return QByteArray(bytes, 'x').toBase64();
}

class AccessSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One hash for the suite; the damaged files are edits of this intact one.
        intact = new AccessSettings(AccessSettings::create(kDefaultAccessName, QByteArrayView("Tafelbuk")));
    }
    static void TearDownTestSuite() { delete intact; }

    QString path(const QString& name) const { return dir.filePath(name); }
    // The temporary folder belongs to whoever runs the test, so that account stands in for root.
    static AccessSettings::Files files(const QString& system, const QString& user) {
        return {system, user, ::getuid()};
    }
    QByteArray intactFile() {
        const QString p = path(QStringLiteral("intact.conf"));
        if (!QFile::exists(p)) {
            EXPECT_TRUE(intact->writeFile(p, true));
        }
        return readFile(p);
    }

    static inline AccessSettings* intact = nullptr;
    QTemporaryDir dir;
};

TEST_F(AccessSettingsTest, FirstStartWritesTheDefaultsAsHashOwnerOnly) {
    const AccessSettings::Files files =
        AccessSettingsTest::files(path("etc/Wortava/Wortava.conf"), path("home/Wortava/Wortava.conf"));
    const AccessSettings first = AccessSettings::load(files);
    EXPECT_EQ(first.origin(), AccessSettings::Origin::FirstStart);
    EXPECT_EQ(first.fileName(), files.user);
    EXPECT_TRUE(first.matchesName("Schulleiterin"));
    EXPECT_TRUE(first.matchesPassword("Tafelbuk"));
    EXPECT_FALSE(QFile::exists(files.system));

    EXPECT_EQ(fileMode(files.user), 0600);
    const QByteArray written = readFile(files.user);
    EXPECT_FALSE(written.toLower().contains("tafelbuk"));
    EXPECT_FALSE(written.contains(QByteArray("Tafelbuk").toBase64(QByteArray::OmitTrailingEquals)));
    EXPECT_FALSE(written.contains(QByteArray("Tafelbuk").toHex()));
    EXPECT_EQ(settingLine(written, "AccessName"), "Schulleiterin");
    EXPECT_EQ(settingLine(written, "AccessAlgorithm"), "argon2id13");

    // The next start reads the file and leaves it as it is.
    const AccessSettings second = AccessSettings::load(files);
    EXPECT_EQ(second.origin(), AccessSettings::Origin::UserFile);
    EXPECT_TRUE(second.matchesPassword("Tafelbuk"));
    EXPECT_FALSE(second.matchesPassword("tafelbuk"));
    EXPECT_EQ(readFile(files.user), written);

    // Another account's first start gets a salt of its own.
    const AccessSettings::Files other =
        AccessSettingsTest::files(files.system, path("home2/Wortava/Wortava.conf"));
    AccessSettings::load(other);
    const QString salt = settingLine(written, "AccessSalt");
    EXPECT_EQ(QByteArray::fromBase64(salt.toLatin1()).size(), passwordhash::saltBytes());
    EXPECT_NE(settingLine(readFile(other.user), "AccessSalt"), salt);
    EXPECT_NE(settingLine(readFile(other.user), "AccessHash"), settingLine(written, "AccessHash"));
}

TEST_F(AccessSettingsTest, OnlyAnAbsentUserFileIsAFirstStart) {
    // An empty or key-less file is one whose every key is missing: locked, and left as it is.
    const QString user = path("user.conf");
    for (const QByteArray& content :
         {QByteArray(), QByteArray("\n"), QByteArray("[Fenster]\nBreite=640\n")}) {
        SCOPED_TRACE(content.toStdString());
        writeFile(user, content);
        const AccessSettings a = AccessSettings::load(files(path("none.conf"), user));
        EXPECT_EQ(a.origin(), AccessSettings::Origin::UserFile);
        EXPECT_FALSE(a.isUnlockable());
        EXPECT_FALSE(a.matchesName("Schulleiterin"));
        EXPECT_FALSE(a.matchesPassword("Tafelbuk"));
        EXPECT_EQ(readFile(user), content);
    }
}

TEST_F(AccessSettingsTest, UnwritableHomeStillGivesTheDefaultsForThisRun) {
    writeFile(path("plainfile"), "x");
    const AccessSettings a =
        AccessSettings::load(files(path("none.conf"), path("plainfile/Wortava/Wortava.conf")));
    EXPECT_TRUE(a.matchesName("Schulleiterin"));
    EXPECT_TRUE(a.matchesPassword("Tafelbuk"));
    EXPECT_TRUE(a.fileName().isEmpty());
}

TEST_F(AccessSettingsTest, SystemFileWins) {
    const QString system = path("system.conf");
    const QString user = path("user.conf");
    ASSERT_TRUE(intact->writeFile(user, true));
    const QByteArray userBefore = readFile(user);
    ASSERT_TRUE(AccessSettings::create("Direktorin", QByteArrayView("Geheim-42")).writeFile(system, false));
    EXPECT_EQ(fileMode(system), 0644);

    const AccessSettings a = AccessSettings::load({system, user, ::getuid()});
    EXPECT_EQ(a.origin(), AccessSettings::Origin::SystemFile);
    EXPECT_EQ(a.fileName(), system);
    EXPECT_TRUE(a.matchesName("Direktorin"));
    EXPECT_TRUE(a.matchesPassword("Geheim-42"));
    EXPECT_FALSE(a.matchesName("Schulleiterin"));
    EXPECT_FALSE(a.matchesPassword("Tafelbuk"));
    EXPECT_EQ(readFile(user), userBefore);

    // Whatever it holds, a system file that is there decides; the user's file is never read,
    // rewritten or created beside it.
    const QString absentUser = path("nobody/Wortava/Wortava.conf");
    for (const QByteArray& content : {QByteArray(), QByteArray("[Sonstiges]\nFarbe=blau\n")}) {
        SCOPED_TRACE(content.toStdString());
        writeFile(system, content);
        for (const QString& u : {user, absentUser}) {
            const AccessSettings b = AccessSettings::load(files(system, u));
            EXPECT_EQ(b.origin(), AccessSettings::Origin::SystemFile);
            EXPECT_FALSE(b.isUnlockable());
            EXPECT_FALSE(b.matchesPassword("Tafelbuk"));
        }
        EXPECT_EQ(readFile(user), userBefore);
        EXPECT_FALSE(QFile::exists(absentUser));
    }
    ASSERT_TRUE(AccessSettings::create("Direktorin", QByteArrayView("Geheim-42")).writeFile(system, false));
    EXPECT_TRUE(AccessSettings::load(files(system, absentUser)).matchesPassword("Geheim-42"));
    EXPECT_FALSE(QFile::exists(absentUser));
}

// Whoever may rename entries in a folder on the way to the system file may move it away (and
// their own file decides) or put another in its place.
TEST_F(AccessSettingsTest, AFolderOthersCouldChangeLocksAndIsNamed) {
    const QString user = path("user.conf");
    ASSERT_TRUE(intact->writeFile(user, true)); // the pupil's own password
    const QByteArray userBefore = readFile(user);
    const QString etc = path("etc");
    const QString wortava = path("etc/Wortava");
    const QString system = wortava + "/Wortava.conf";
    const unsigned me = ::getuid();
    auto setMode = [](const QString& folder, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0) << folder.toStdString();
    };
    const struct {
        const char* what;
        QString folder;
        mode_t mode;
        bool foreignOwner;
        bool fileThere;
        const char* says; // empty: trusted
    } cases[] = {
        {"its folder writable by everyone", wortava, 0777, false, true, "andere"},
        {"the file moved away from such a folder", wortava, 0777, false, false, "andere"},
        {"a folder further up writable by its group", etc, 0775, false, true, "andere"},
        {"its folder belongs to someone else", wortava, 0755, true, true, "gehört nicht root"},
        {"the file gone from someone else's folder", wortava, 0755, true, false, "gehört nicht root"},
        {"a sticky folder as /tmp", wortava, 01777, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(wortava));
        setMode(etc, 0755);
        setMode(wortava, 0755);
        QFile::remove(system);
        if (c.fileThere) {
            ASSERT_TRUE(
                AccessSettings::create("Direktorin", QByteArrayView("Geheim-42")).writeFile(system, false));
        }
        setMode(c.folder, c.mode);
        // As root the folder is handed to another account; otherwise the required owner is another.
        unsigned owner = me;
        if (c.foreignOwner && me == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), 4242, static_cast<gid_t>(-1)), 0);
        } else if (c.foreignOwner) {
            owner = me + 1;
        }
        const AccessSettings a = AccessSettings::load({system, user, owner});
        if (c.foreignOwner && me == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), 0, static_cast<gid_t>(-1)), 0);
        }
        EXPECT_EQ(readFile(user), userBefore);
        if (!*c.says) {
            EXPECT_TRUE(a.lockReason().isEmpty()) << a.lockReason().toStdString();
            EXPECT_TRUE(a.matchesPassword("Geheim-42"));
            continue;
        }
        EXPECT_EQ(a.origin(), AccessSettings::Origin::SystemFile);
        EXPECT_FALSE(a.isUnlockable());
        EXPECT_FALSE(a.matchesPassword("Tafelbuk"));
        EXPECT_FALSE(a.matchesPassword("Geheim-42"));
        // Its name, or with the file gone the account's, still leads to the reason.
        EXPECT_TRUE(a.matchesName(c.fileThere ? "Direktorin" : "Schulleiterin"));
        EXPECT_TRUE(a.lockReason().contains("Ordner " + c.folder + " ")) << a.lockReason().toStdString();
        EXPECT_TRUE(a.lockReason().contains(QString::fromUtf8(c.says))) << a.lockReason().toStdString();
        EXPECT_TRUE(a.lockReason().contains(QStringLiteral("Abhilfe: sudo ch")))
            << a.lockReason().toStdString();
    }

    // A folder reached through a link is judged where the link leads.
    setMode(etc, 0755);
    setMode(wortava, 0755);
    ASSERT_TRUE(QFile::link(wortava, path("link")));
    EXPECT_TRUE(AccessSettings::load(files(path("link/Wortava.conf"), user)).matchesPassword("Geheim-42"));
    setMode(wortava, 0777);
    const AccessSettings linked = AccessSettings::load(files(path("link/Wortava.conf"), user));
    EXPECT_FALSE(linked.isUnlockable());
    const QString resolved = QFileInfo(wortava).canonicalFilePath();
    EXPECT_TRUE(linked.lockReason().contains("Ordner " + resolved + " "))
        << linked.lockReason().toStdString();
    setMode(wortava, 0755);
}

TEST_F(AccessSettingsTest, ASystemFileOthersCouldChangeLocksAndSaysWhy) {
    const QString user = path("user.conf");
    ASSERT_TRUE(intact->writeFile(user, true)); // the pupil's own password
    const QString system = path("system.conf");
    const unsigned me = ::getuid();
    const struct {
        const char* what;
        int mode;
        unsigned owner;
        bool link;
        const char* says;
    } cases[] = {
        {"writable by everyone", 0666, me, false, "andere"},
        {"writable by its group", 0664, me, false, "andere"},
        {"owned by someone else", 0644, me + 1, false, "gehört nicht root"},
        {"a link to a pupil's file", 0644, me, true, "Verknüpfung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(system);
        if (c.link) {
            ASSERT_TRUE(QFile::link(user, system));
        } else {
            writeFile(system, intactFile());
            ASSERT_EQ(::chmod(QFile::encodeName(system).constData(), static_cast<mode_t>(c.mode)), 0);
        }
        const AccessSettings a = AccessSettings::load({system, user, c.owner});
        EXPECT_EQ(a.origin(), AccessSettings::Origin::SystemFile);
        EXPECT_FALSE(a.isUnlockable());
        EXPECT_FALSE(a.matchesPassword("Tafelbuk"));
        EXPECT_TRUE(a.matchesName("Schulleiterin")) << "its name still leads to the reason";
        EXPECT_TRUE(a.lockReason().contains(system)) << a.lockReason().toStdString();
        EXPECT_TRUE(a.lockReason().contains(QString::fromUtf8(c.says))) << a.lockReason().toStdString();
        EXPECT_TRUE(a.lockReason().contains(QStringLiteral("sudo wortava-access --system")))
            << "the reason names the next step: " << a.lockReason().toStdString();
    }

    // Owner-only writable and owned as required: trusted.
    QFile::remove(system);
    writeFile(system, intactFile());
    ASSERT_EQ(::chmod(QFile::encodeName(system).constData(), 0644), 0);
    const AccessSettings trusted = AccessSettings::load({system, user, me});
    EXPECT_TRUE(trusted.lockReason().isEmpty());
    EXPECT_TRUE(trusted.matchesPassword("Tafelbuk"));
}

TEST_F(AccessSettingsTest, IntactFileUnlocksOnlyWithItsExactPassword) {
    const QString user = path("user.conf");
    writeFile(user, intactFile());
    const AccessSettings a = AccessSettings::load(files(path("none.conf"), user));
    ASSERT_TRUE(a.isUnlockable());
    EXPECT_TRUE(a.matchesPassword("Tafelbuk"));
    for (const char* wrong : {"", "tafelbuk", "Tafelbuk ", " Tafelbuk", "Tafelbu", "Tafelbukk", "TAFELBUK"})
        EXPECT_FALSE(a.matchesPassword(QString::fromUtf8(wrong))) << wrong;
    for (const char* wrong : {"", "schulleiterin", "Schulleiterin ", " Schulleiterin", "Schulleiteri"})
        EXPECT_FALSE(a.matchesName(QString::fromUtf8(wrong))) << wrong;
}

TEST_F(AccessSettingsTest, NoRegularFileLocksWithoutBlocking) {
    const QString fifo = path("fifo.conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.conf"));
    for (const QString& odd : {fifo, path("folder.conf")}) {
        SCOPED_TRACE(odd.toStdString());
        const AccessSettings a = AccessSettings::load(files(odd, path("user.conf")));
        EXPECT_EQ(a.origin(), AccessSettings::Origin::SystemFile);
        EXPECT_FALSE(a.isUnlockable());
        EXPECT_FALSE(QFile::exists(path("user.conf")));
    }
}

TEST_F(AccessSettingsTest, NamesAndPasswordsRoundTripExactly) {
    const QString user = path("user.conf");
    const QString name = QStringLiteral(" Frau Müller, Schulleitung ");
    const QByteArray password = QStringLiteral("Päss wört ✓ ;#=\"\\ ").toUtf8();
    ASSERT_TRUE(AccessSettings::create(name, password).writeFile(user, true));
    const AccessSettings a = AccessSettings::readFile(user);
    EXPECT_TRUE(a.matchesName(name));
    EXPECT_FALSE(a.matchesName(name.trimmed()));
    EXPECT_TRUE(a.matchesPassword(QString::fromUtf8(password)));
    EXPECT_FALSE(a.matchesPassword(QString::fromUtf8(password).trimmed()));
}

TEST_F(AccessSettingsTest, OtherParametersWithinTheCheckBudgetAreReadBackCostlierOnesLock) {
    const std::uint64_t MiB = 1024 * 1024;
    const struct {
        std::uint64_t ops;
        std::uint64_t mem;
        bool accepted;
    } cases[] = {
        {1, 32 * MiB, true}, // as costly as the standard, spent differently
        {4, 8 * MiB, true},          {3, 32 * MiB, false}, {8, 256 * MiB, false}, // over a second a keystroke
        {2, 16 * MiB + 1024, false},
    };
    const QString user = path("user.conf");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ops << " x " << c.mem);
        const HashParams params{passwordhash::kArgon2id, c.ops, c.mem};
        ASSERT_TRUE(AccessSettings::create("Direktor", QByteArrayView("x"), params).writeFile(user, true));
        const AccessSettings a = AccessSettings::readFile(user);
        EXPECT_EQ(a.isUnlockable(), c.accepted);
        EXPECT_EQ(a.matchesPassword("x"), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(a.params().opsLimit, c.ops);
            EXPECT_EQ(a.params().memLimit, c.mem);
        }
    }
}

TEST_F(AccessSettingsTest, ForeignHashNeverMatches) {
    // Intact in form, but the hash was made with other parameters or another password.
    const QString user = path("user.conf");
    writeFile(user, withLine(intactFile(), "AccessOpsLimit", "AccessOpsLimit=3"));
    EXPECT_FALSE(AccessSettings::readFile(user).matchesPassword("Tafelbuk"));
    const QByteArray otherHash = settingLine(readFile(user), "AccessSalt").toLatin1();
    writeFile(user, withLine(intactFile(), "AccessHash", "AccessHash=" + otherHash + otherHash));
    EXPECT_FALSE(AccessSettings::readFile(user).matchesPassword("Tafelbuk"));
}

TEST_F(AccessSettingsTest, RefusesToCreateEmptyOrUnsound) {
    EXPECT_FALSE(AccessSettings::create("", QByteArrayView("pw")).isUnlockable());
    EXPECT_FALSE(AccessSettings::create("Name", QByteArrayView("")).isUnlockable());
    EXPECT_FALSE(
        AccessSettings::create("Name", QByteArrayView("pw"), {passwordhash::kArgon2id, 0, 0}).isUnlockable());
    EXPECT_FALSE(AccessSettings().writeFile(path("never.conf"), true));
    EXPECT_FALSE(QFile::exists(path("never.conf")));
}

TEST_F(AccessSettingsTest, StandardPlacesFollowTheHomeButNotTheEnvironmentForTheSystem) {
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("cfg")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("pupil-etc")));
    const AccessSettings::Files files = AccessSettings::Files::standard();
    oldHome.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldHome);
    oldDirs.isNull() ? qunsetenv("XDG_CONFIG_DIRS") : qputenv("XDG_CONFIG_DIRS", oldDirs);
    EXPECT_EQ(files.user, path("cfg/Wortava/Wortava.conf"));
    EXPECT_TRUE(files.system.endsWith("/Wortava/Wortava.conf"));
    EXPECT_FALSE(files.system.startsWith(dir.path()));
}

TEST(HashParamsTest, OnlyArgon2idWithinBoundsIsSound) {
    const std::uint64_t MiB = 1024 * 1024;
    struct Row {
        HashParams params;
        bool sound;
    } rows[] = {
        {HashParams::standard(), true},
        {{passwordhash::kArgon2id, 1, 8192}, true},
        {{passwordhash::kArgon2id, 8, 256 * MiB}, true},
        {{passwordhash::kArgon2id, 0, 16 * MiB}, false},
        {{passwordhash::kArgon2id, 9, 16 * MiB}, false},
        {{passwordhash::kArgon2id, 2, 8191}, false},
        {{passwordhash::kArgon2id, 2, 256 * MiB + 1}, false},
        {{"argon2i13", 2, 16 * MiB}, false},
        {{"", 2, 16 * MiB}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.params.algorithm.toStdString() << " " << r.params.opsLimit << " "
                                        << r.params.memLimit);
        EXPECT_EQ(r.params.isSound(), r.sound);
        const QByteArray salt(passwordhash::saltBytes(), 's');
        if (!r.sound) {
            EXPECT_TRUE(passwordhash::derive("pw", salt, r.params).isEmpty());
        }
    }
    EXPECT_FALSE(passwordhash::equal("abc", "abcd"));
    EXPECT_FALSE(passwordhash::equal("", ""));
    EXPECT_TRUE(passwordhash::equal("abc", "abc"));
}

struct DamageCase {
    const char* title;
    std::function<QByteArray(const QByteArray&)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.title;
}

class DamagedFile : public AccessSettingsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, StaysLockedAndIsLeftAlone) {
    const QByteArray damaged = GetParam().damage(intactFile());
    ASSERT_NE(damaged, intactFile());
    const QString user = path("user.conf");
    writeFile(user, damaged);

    const AccessSettings a = AccessSettings::load(files(path("none.conf"), user));
    EXPECT_EQ(a.origin(), AccessSettings::Origin::UserFile);
    EXPECT_FALSE(a.isUnlockable());
    EXPECT_FALSE(a.matchesName("Schulleiterin"));
    EXPECT_FALSE(a.matchesPassword("Tafelbuk"));
    // Not replaced by the defaults: a broken file never turns into the known password.
    EXPECT_EQ(readFile(user), damaged);

    // As the system file it still wins over an intact user file.
    const QString good = path("good.conf");
    writeFile(good, intactFile());
    const AccessSettings b = AccessSettings::load(files(user, good));
    EXPECT_EQ(b.origin(), AccessSettings::Origin::SystemFile);
    EXPECT_FALSE(b.matchesName("Schulleiterin"));
    EXPECT_FALSE(b.matchesPassword("Tafelbuk"));
}

auto setLine(const char* key, QByteArray value) {
    return [key, value](const QByteArray& f) { return withLine(f, key, QByteArray(key) + "=" + value); };
}
auto dropLine(const char* key) {
    return [key](const QByteArray& f) { return withLine(f, key, {}); };
}

INSTANTIATE_TEST_SUITE_P(
    Access, DamagedFile,
    ::testing::
        Values(
            DamageCase{"NoName", dropLine("AccessName")}, DamageCase{"NoSalt", dropLine("AccessSalt")},
            DamageCase{"NoHash", dropLine("AccessHash")},
            DamageCase{"NoAlgorithm", dropLine("AccessAlgorithm")},
            DamageCase{"NoOpsLimit", dropLine("AccessOpsLimit")},
            DamageCase{"NoMemLimit", dropLine("AccessMemLimit")},
            DamageCase{"EmptyName", setLine("AccessName", "")},
            DamageCase{"NameAsList", setLine("AccessName", "Schulleiterin, Hausmeister")},
            DamageCase{"NameAsByteArray", setLine("AccessName", "@ByteArray(Schulleiterin)")},
            DamageCase{"SaltNotBase64", setLine("AccessSalt", "nicht*base64!")},
            DamageCase{"SaltEmpty", setLine("AccessSalt", "")},
            DamageCase{"SaltTooShort", setLine("AccessSalt", base64Of(15))},
            DamageCase{"SaltTooLong", setLine("AccessSalt", base64Of(17))},
            DamageCase{"HashTooShort", setLine("AccessHash", base64Of(8))},
            DamageCase{"HashTooLong", setLine("AccessHash", base64Of(65))},
            DamageCase{"HashNotBase64", setLine("AccessHash", "%%%%")},
            DamageCase{"AlgorithmArgon2i", setLine("AccessAlgorithm", "argon2i13")},
            DamageCase{"AlgorithmOtherCase", setLine("AccessAlgorithm", "ARGON2ID13")},
            DamageCase{"AlgorithmUnknown", setLine("AccessAlgorithm", "scrypt")},
            DamageCase{"OpsZero", setLine("AccessOpsLimit", "0")},
            DamageCase{"OpsAbsurd", setLine("AccessOpsLimit", "4000000000")},
            DamageCase{"OpsNegative", setLine("AccessOpsLimit", "-1")},
            DamageCase{"OpsOverflow", setLine("AccessOpsLimit", "18446744073709551617")},
            DamageCase{"OpsNotANumber", setLine("AccessOpsLimit", "zwei")},
            DamageCase{"OpsFraction", setLine("AccessOpsLimit", "2.5")},
            DamageCase{"MemTooSmall", setLine("AccessMemLimit", "1024")},
            DamageCase{"MemAbsurd", setLine("AccessMemLimit", "1099511627776")},
            DamageCase{"MemEmpty", setLine("AccessMemLimit", "")},
            DamageCase{"NameNotUtf8",
                       [](QByteArray f) {
                           return f.replace("AccessName=Schulleiterin", "AccessName=Schulleiterin\xff");
                       }},
            DamageCase{"Latin1Umlaut",
                       [](const QByteArray& f) {
                           return f + "Kommentar=Gr\xfc\xdf"
                                      "e\n";
                       }},
            DamageCase{
                "BinaryGarbage",
                [](const QByteArray& f) {
                    QByteArray g = f;
                    for (int i = 0; i < g.size(); i += 3)
                        g[i] = static_cast<char>(0x80 + i % 64);
                    return g;
                }},
            DamageCase{"Truncated",
                       [](const QByteArray& f) { return f.left(f.indexOf("AccessHash=") + 15); }},
            DamageCase{"Huge",
                       [](const QByteArray& f) { return f + "Rest=" + QByteArray(70000, 'x') + "\n"; }}),
    [](const testing::TestParamInfo<DamageCase>& instance) { return std::string(instance.param.title); });

} // namespace
