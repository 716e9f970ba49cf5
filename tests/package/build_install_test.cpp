// SPDX-License-Identifier: EUPL-1.2
// `cmake --install` into a fresh folder gives the program folder a school sets up.
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome run(const QString& program, const QStringList& args, const QString& workingDir = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    Outcome r;
    // A guard against a hang, not a measurement.
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

Outcome install(const QString& prefix) {
    return run(QStringLiteral(WORTAVA_CMAKE), {QStringLiteral("--install"), QStringLiteral(WORTAVA_BUILD_DIR),
                                               QStringLiteral("--prefix"), prefix});
}

// Relative link targets in a Markdown file that do not exist beside it.
QStringList brokenLinks(const QString& markdown) {
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s]+)\\)"));
    QStringList broken;
    const QString text = QString::fromUtf8(testsupport::readFile(markdown));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        QString target = it.next().captured(1);
        if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1Char('#')))
            continue;
        target = target.section(QLatin1Char('#'), 0, 0);
        if (!QFileInfo::exists(QFileInfo(markdown).dir().filePath(target)))
            broken << QFileInfo(markdown).fileName() + QStringLiteral(": ") + target;
    }
    return broken;
}

QMap<QString, QString> desktopEntry(const QString& path) {
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(testsupport::readFile(path)).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    return keys;
}

} // namespace

TEST(Install, ProgramFolderLayoutAndDesktopEntry) {
    QTemporaryDir tmp;
    // A blank in the folder name, as in "Programme Schule", must survive into the entry.
    const QString prefix = QDir(tmp.path()).filePath(QStringLiteral("Wortava Schule"));
    const Outcome r = install(prefix);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QDir root(prefix);

    for (const char* program : {"wortava", "wortava-auswertung", "wortava-fragen"}) {
        const QFileInfo info(root.filePath(QString::fromLatin1(program)));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
    }
    // The optional tools are installed whenever they are built.
    for (const char* program : {"wortava-access", "wortava-import-mdb", "wortava-wmf2png"}) {
        if (QFileInfo::exists(QDir(QStringLiteral(WORTAVA_BIN_DIR)).filePath(QString::fromLatin1(program)))) {
            EXPECT_TRUE(QFileInfo(root.filePath(QString::fromLatin1(program))).isExecutable()) << program;
        }
    }

    ASSERT_TRUE(QFileInfo(root.filePath(QStringLiteral("auswertung"))).isDir());
    EXPECT_TRUE(QDir(root.filePath(QStringLiteral("auswertung"))).isEmpty());
    ASSERT_TRUE(QFileInfo(root.filePath(QStringLiteral("bilder"))).isDir());
    const QDir demo(QStringLiteral(WORTAVA_SOURCE_DIR "/demo/bilder"));
    for (const QString& picture :
         demo.entryList({QStringLiteral("*.wmf"), QStringLiteral("*.bmp")}, QDir::Files))
        EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("bilder/") + picture)))
            << picture.toStdString();

    const QByteArray example = testsupport::readFile(root.filePath(QStringLiteral("db1.mdb.beispiel")));
    EXPECT_TRUE(example.startsWith("SQLite format 3"));
    EXPECT_EQ(testsupport::readFile(root.filePath(QStringLiteral("db1.mdb"))), example);
    // The README's links to docs/… and the pictures of the screens resolve in the installed folder.
    ASSERT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("README.md"))));
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("docs/TOOLS.md"))));
    QStringList markdown{root.filePath(QStringLiteral("README.md"))};
    for (const QString& name : QDir(root.filePath(QStringLiteral("docs"))).entryList({"*.md"}, QDir::Files))
        markdown << root.filePath(QStringLiteral("docs/") + name);
    EXPECT_GE(markdown.size(), 5);
    for (const QString& file : markdown)
        EXPECT_EQ(brokenLinks(file), QStringList()) << file.toStdString();
    EXPECT_FALSE(QImage(root.filePath(QStringLiteral("wortava.png"))).isNull());

    const QString entryPath = root.filePath(QStringLiteral("wortava.desktop"));
    const QMap<QString, QString> entry = desktopEntry(entryPath);
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")),
              QLatin1Char('"') + root.filePath(QStringLiteral("wortava")) + QLatin1Char('"'));
    EXPECT_EQ(entry.value(QStringLiteral("Path")), prefix);
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), root.filePath(QStringLiteral("wortava.png")));
    EXPECT_TRUE(entry.value(QStringLiteral("Categories"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("Education")));
    EXPECT_FALSE(entry.value(QStringLiteral("Name[de]")).isEmpty());
    EXPECT_FALSE(entry.value(QStringLiteral("Comment[de]")).isEmpty());
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        std::fprintf(
            stderr,
            "desktop-file-validate is not installed (desktop-file-utils): entry checked by hand only\n");
    } else {
        const Outcome v = run(validator, {entryPath});
        EXPECT_EQ(v.exitCode, 0) << v.output.toStdString();
        EXPECT_TRUE(v.output.trimmed().isEmpty()) << v.output.toStdString();
    }

    // The installed overview finds the empty results folder beside itself.
    const Outcome overview = run(root.filePath(QStringLiteral("wortava-auswertung")), {}, tmp.path());
    EXPECT_EQ(overview.exitCode, 0) << overview.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(tmp.path()).filePath(QStringLiteral("klasse.csv"))));

    // Installing again keeps the school's questions and the pupils' results.
    testsupport::writeFile(root.filePath(QStringLiteral("db1.mdb")), "eigene Fragen");
    testsupport::writeFile(root.filePath(QStringLiteral("auswertung/Gast_Grammatik.txt")), "x");
    const Outcome again = install(prefix);
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(testsupport::readFile(root.filePath(QStringLiteral("db1.mdb"))), QByteArray("eigene Fragen"));
    EXPECT_EQ(testsupport::readFile(root.filePath(QStringLiteral("auswertung/Gast_Grammatik.txt"))),
              QByteArray("x"));
}

// The README's install command as printed (without sudo, into a temporary prefix), from the build the
// tests run in: ./test and ./run build in the folder it names, and build everything it copies.
TEST(Install, TheReadmeCommandWorksFromThisBuild) {
    const QString readme =
        QString::fromUtf8(testsupport::readFile(QStringLiteral(WORTAVA_SOURCE_DIR "/README.md")));
    static const QRegularExpression command(
        QStringLiteral("^\\s*(?:sudo\\s+)?cmake\\s+--install\\s+(\\S+)\\s+--prefix\\s+(\\S+)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = command.match(readme);
    ASSERT_TRUE(match.hasMatch()) << "no install command in the README";
    const QString buildDir = match.captured(1);
    const QString named =
        QFileInfo(QDir(QStringLiteral(WORTAVA_SOURCE_DIR)).filePath(buildDir)).canonicalFilePath();
    const QString here = QFileInfo(QStringLiteral(WORTAVA_BUILD_DIR)).canonicalFilePath();
    if (named != here) {
        // Under ./test this build is the one a newcomer installs from next.
        if (qEnvironmentVariableIsSet("WORTAVA_TEST_SCRIPT"))
            FAIL() << "./test built in " << here.toStdString() << ", but the README installs from "
                   << buildDir.toStdString();
        GTEST_SKIP() << "this build (" << here.toStdString() << ") is not the one the README installs from ("
                     << buildDir.toStdString() << ")";
    }
    QTemporaryDir tmp;
    const QString prefix = QDir(tmp.path()).filePath(QStringLiteral("opt/wortava"));
    const Outcome r = run(QStringLiteral(WORTAVA_CMAKE),
                          {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix},
                          QStringLiteral(WORTAVA_SOURCE_DIR));
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    for (const char* program : {"wortava", "wortava-auswertung", "wortava-fragen", "wortava-access",
                                "wortava-import-mdb", "wortava-wmf2png"})
        EXPECT_TRUE(QFileInfo(QDir(prefix).filePath(QString::fromLatin1(program))).isExecutable()) << program;
}
