// SPDX-License-Identifier: EUPL-1.2
// wortava-auswertung: the class overview from the results files of the "auswertung" folder.
#include "ClassResults.h"
#include "Plural.h"
#include "Reports.h"
#include "Thumbnails.h"
#include "Worksheet.h"
#include "platform/text/SystemErrors.h"

#include "CommandLine.h"
#include "store/Questions.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <optional>

using namespace wortava;
using namespace wortava::auswertung;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Below this many files the run is over before a progress line would help.
constexpr int kProgressFrom = 100;

void err(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

bool save(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    err(QStringLiteral("Fehler: „%1“ konnte nicht geschrieben werden: %2")
            .arg(path, fileErrorText(f, errno)));
    return false;
}

// "2026-12-19" or "19.12.2026".
QDate parseDay(const QString& text) {
    QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return d;
}

// --seit and --bis; a German reason when they are no dates or in the wrong order.
QString readPeriod(const QCommandLineParser& parser, const QCommandLineOption& since,
                   const QCommandLineOption& until, Period* period) {
    for (const auto& [option, day] : {std::pair{&since, &period->from}, std::pair{&until, &period->to}})
        if (parser.isSet(*option)) {
            *day = parseDay(parser.value(*option));
            if (!day->isValid())
                return QStringLiteral("„%1“ ist kein Datum (JJJJ-MM-TT oder TT.MM.JJJJ).")
                    .arg(parser.value(*option));
        }
    if (!period->from.isNull() && !period->to.isNull() && period->from > period->to)
        return QStringLiteral("--seit liegt nach --bis.");
    return {};
}

// With --arbeitsblaetter: one practice sheet per pupil beside the report; *sheets maps pupil to file.
bool writeSheets(const ClassResults& results, const QString& database, const QString& pictureFolder,
                 const QString& out, QMap<QString, QString>* sheets) {
    arbeitsblatt::SheetOptions options{pictureFolder, QDate::currentDate(), [] {
                                           return float(QRandomGenerator::global()->bounded(1u << 24)) /
                                                  float(1u << 24);
                                       }};
    QStringList notes;
    QString why;
    try {
        const auto rows =
            database.isEmpty() ? QList<arbeitsblatt::SheetQuestion>{} : arbeitsblatt::allQuestions(database);
        if (!arbeitsblatt::writePracticeSheets(results, rows, out, arbeitsblatt::kDefaultQuestions, options,
                                               sheets, &notes, &why)) {
            err(QStringLiteral("Fehler: Ein Übungsblatt konnte nicht geschrieben werden: ") + why);
            return false;
        }
    } catch (const store::StoreError& e) {
        err(QStringLiteral("Fehler: %1 (%2)").arg(e.message(), database));
        return false;
    }
    for (const QString& n : notes)
        err(QStringLiteral("Hinweis: ") + n);
    return true;
}

void printSummary(const ClassResults& results, int skipped, qsizetype sheets, const QDir& outDir) {
    int answers = 0;
    for (const PupilTopic& p : results.pupils)
        answers += p.answers;
    // A clause whose count is 0 is left out; each noun takes the number of its count.
    QString read = counted(results.filesRead, "Ergebnisdatei", "Ergebnisdateien");
    if (answers > 0)
        read += QStringLiteral(", ") + counted(answers, "Antwort", "Antworten");
    read += QStringLiteral(" gelesen");
    if (skipped > 0)
        read += QStringLiteral(" (%1 übersprungen)").arg(counted(skipped, "Zeile", "Zeilen"));
    const QString summary =
        QStringLiteral("%1; klasse.csv, fragen.csv, wochen.csv und bericht.html%2 in %3\n")
            .arg(read,
                 sheets == 0 ? QString()
                             : QStringLiteral(" und ") + counted(sheets, "Übungsblatt", "Übungsblätter"),
                 QDir::toNativeSeparators(outDir.absolutePath()));
    std::fputs(summary.toLocal8Bit().constData(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    // The thumbnails draw with Qt Gui (fonts of metafile text among them); no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cli::CommandLine cl(QStringLiteral("wortava-auswertung"),
                        QStringLiteral("[ORDNER] [--db DATEI] [--bilder ORDNER] [--out ORDNER] "
                                       "[--seit DATUM] [--bis DATUM] [--arbeitsblaetter]"),
                        kExitUsage);
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(
        QStringLiteral("Liest alle Ergebnisdateien (<Name>_rechtschreibung.txt, <Name>_Grammatik.txt,\n"
                       "<Name>_zeitformen.txt) mit ihren Rundenbüchern (<Name>_Grammatik.log ...)\n"
                       "und schreibt klasse.csv, fragen.csv, wochen.csv und bericht.html.\n"
                       "Die Ergebnisdateien werden nur gelesen, nie verändert."));
    const QCommandLineOption dbOption(
        QStringLiteral("db"),
        QStringLiteral("Fragendatenbank, nur lesend geöffnet (ohne Angabe: db1.mdb im aktuellen Ordner, "
                       "wenn es sie gibt); trennt Zeilen, deren Fragen oder Antworten selbst \" - \" "
                       "enthalten, und nennt die Bilder der Rechtschreibfragen."),
        QStringLiteral("DATEI"));
    const QCommandLineOption pictureOption(
        QStringLiteral("bilder"),
        QStringLiteral("Wo die Bilder liegen (ohne Angabe: \"bilder\" neben dem Ordner mit den "
                       "Ergebnisdateien)."),
        QStringLiteral("ORDNER"));
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("Wohin die vier Dateien geschrieben werden (ohne Angabe: aktueller Ordner)."),
        QStringLiteral("ORDNER"));
    const QCommandLineOption sheetsOption(
        QStringLiteral("arbeitsblaetter"),
        QStringLiteral(
            "Für jede Schülerin und jeden Schüler ein Übungsblatt (PDF) mit den am öftesten falsch "
            "beantworteten Fragen neben den Bericht schreiben und im Bericht verlinken."));
    const QCommandLineOption sinceOption(
        QStringLiteral("seit"),
        QStringLiteral("Nur Runden ab diesem Tag (JJJJ-MM-TT oder TT.MM.JJJJ); Runden ohne Datum zählen "
                       "dann nicht."),
        QStringLiteral("DATUM"));
    const QCommandLineOption untilOption(QStringLiteral("bis"),
                                         QStringLiteral("Nur Runden bis einschließlich zu diesem Tag."),
                                         QStringLiteral("DATUM"));
    parser.addOptions({dbOption, pictureOption, outOption, sheetsOption, sinceOption, untilOption});
    parser.addPositionalArgument(
        QStringLiteral("ORDNER"),
        QStringLiteral("Ordner mit den Ergebnisdateien (ohne Angabe: \"auswertung\" neben dem Programm)."),
        QStringLiteral("[ORDNER]"));
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    if (parser.positionalArguments().size() > 1)
        return cl.usageError(QStringLiteral("unbekannte Angabe „%1“.").arg(parser.positionalArguments()[1]));
    QString folder = parser.positionalArguments().value(0);
    // A repeated option counts with its last value, as before.
    // Where wortava-fragen and the program look too; only used when it is there.
    const QString database = parser.isSet(dbOption) ? parser.value(dbOption)
                             : QFileInfo(QLatin1String(store::kDatabaseFileName)).isFile()
                                 ? QString::fromLatin1(store::kDatabaseFileName)
                                 : QString();
    QString pictureFolder = parser.value(pictureOption);
    const QString out = parser.isSet(outOption) ? parser.value(outOption) : QDir::currentPath();
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("auswertung"));

    Period period;
    if (const QString why = readPeriod(parser, sinceOption, untilOption, &period); !why.isEmpty())
        return cl.usageError(why);

    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        err(QStringLiteral("Fehler: Der Ordner mit den Ergebnisdateien „%1“ wurde nicht gefunden.")
                .arg(QDir::toNativeSeparators(folder)));
        return kExitFailure;
    }
    if (!folderInfo.isReadable() || !folderInfo.isExecutable()) {
        err(QStringLiteral("Fehler: Der Ordner „%1“ kann nicht gelesen werden.").arg(folder));
        return kExitFailure;
    }

    // The program folder holds both "auswertung" and "bilder".
    if (pictureFolder.isEmpty())
        pictureFolder = QDir::cleanPath(folderInfo.absoluteFilePath() + QStringLiteral("/../bilder"));
    else if (!QFileInfo(pictureFolder).isDir())
        err(QStringLiteral(
                "Hinweis: Der Bilderordner „%1“ wurde nicht gefunden; der Bericht zeigt keine Bilder.")
                .arg(QDir::toNativeSeparators(pictureFolder)));

    QMap<store::QuestionTable, QuestionCatalog> catalogs;
    ReportPictures pictures;
    pictures.folderShown = QDir::toNativeSeparators(pictureFolder);
    if (!database.isEmpty()) {
        try {
            catalogs = loadCatalogs(database);
            pictures.names = loadPictureNames(database);
            pictures.fromDatabase = true;
        } catch (const store::StoreError& e) {
            err(QStringLiteral("Fehler: %1 (%2)").arg(e.message(), database));
            return kExitFailure;
        }
    }

    const ClassResults results = readResultsFolder(
        folder, database.isEmpty() ? nullptr : &catalogs,
        [](int done, int total) {
            if (total >= kProgressFrom && (done % 50 == 0 || done == total))
                err(QStringLiteral("%1 von %2 Dateien gelesen …").arg(done).arg(total));
        },
        period);

    // Only the pictures of questions that were played are drawn.
    QStringList needed;
    for (const QuestionTally& q : results.questions)
        if (q.table == store::QuestionTable::Rechtschreibung)
            needed += pictures.names.value(questionKey(q.question, q.correct));
    pictures.thumbnails = makeThumbnails(needed, pictureFolder);

    int skipped = 0;
    for (const FileIssue& fi : results.issues) {
        skipped += fi.issue.skipped ? 1 : 0;
        err(QStringLiteral("%1:%2: %3%4")
                .arg(fi.file, QString::number(fi.issue.line),
                     fi.issue.skipped ? QStringLiteral("übersprungen: ") : QString(), fi.issue.reason));
    }
    for (const QString& u : results.unreadable)
        err(QStringLiteral("nicht lesbar: %1").arg(u));

    if (!QDir().mkpath(out)) {
        err(QStringLiteral("Fehler: Der Ausgabeordner „%1“ kann nicht angelegt werden.").arg(out));
        return kExitFailure;
    }
    const QDir outDir(out);
    const QString shown = QDir::toNativeSeparators(folderInfo.absoluteFilePath());
    QMap<QString, QString> sheets;
    if (parser.isSet(sheetsOption) && !writeSheets(results, database, pictureFolder, out, &sheets))
        return kExitFailure;
    if (!save(outDir.filePath(QStringLiteral("klasse.csv")), classCsv(results)) ||
        !save(outDir.filePath(QStringLiteral("fragen.csv")), questionsCsv(results)) ||
        !save(outDir.filePath(QStringLiteral("wochen.csv")), weeksCsv(results)) ||
        !save(outDir.filePath(QStringLiteral("bericht.html")),
              reportHtml(results, shown, QDateTime::currentDateTime(), &pictures, &sheets)))
        return kExitFailure;

    printSummary(results, skipped, sheets.size(), outDir);
    return 0;
}
