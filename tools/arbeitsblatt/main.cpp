// SPDX-License-Identifier: EUPL-1.2
// wortava-arbeitsblatt: questions of a table, or a pupil's most-missed ones, as a worksheet to print.
#include "Worksheet.h"

#include "ClassResults.h"
#include "CommandLine.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>

using namespace wortava;
using namespace wortava::arbeitsblatt;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void err(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// As the quiz draws: 24 random bits scaled into [0, 1).
float draw() {
    return float(QRandomGenerator::global()->bounded(1u << 24)) / float(1u << 24);
}

// The practice sheets of one pupil or, without a name, of every pupil with a result; false (said why)
// when there is none to write. Throws store::StoreError.
bool practiceSheets(const QString& database, const QString& resultsFolder,
                    const std::optional<store::QuestionTable>& table, const std::optional<QString>& pupil,
                    int count, QList<Sheet>* sheets) {
    if (!QFileInfo(resultsFolder).isDir()) {
        err(QStringLiteral("Fehler: Der Ordner mit den Ergebnisdateien „%1“ wurde nicht gefunden.")
                .arg(QDir::toNativeSeparators(resultsFolder)));
        return false;
    }
    const auto catalogs = auswertung::loadCatalogs(database);
    const auswertung::ClassResults results = auswertung::readResultsFolder(resultsFolder, &catalogs);
    const QList<SheetQuestion> rows = allQuestions(database);
    const QList<store::QuestionTable> tables =
        table ? QList<store::QuestionTable>{*table} : QList<store::QuestionTable>{};
    const QStringList pupils = pupil ? QStringList{*pupil} : pupilsOf(results);
    if (!pupil && pupils.isEmpty()) {
        err(QStringLiteral("Fehler: In „%1“ gibt es keine Ergebnisdateien.").arg(resultsFolder));
        return false;
    }
    for (const QString& name : pupils) {
        Sheet sheet{practiceTitle(name), name, practiceQuestions(results, name, tables, count, rows)};
        if (sheet.questions.isEmpty()) {
            const bool known = pupilsOf(results).contains(name);
            err(known
                    ? QStringLiteral("Hinweis: %1 hat keine Frage falsch beantwortet; kein Blatt.").arg(name)
                    : QStringLiteral("Hinweis: Von „%1“ gibt es keine Ergebnisse; kein Blatt.").arg(name));
            continue;
        }
        sheets->append(sheet);
    }
    if (sheets->isEmpty()) {
        err(QStringLiteral("Fehler: Kein Übungsblatt zu schreiben; es wurde keine Datei angelegt."));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The pictures and the PDF are drawn with Qt Gui; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cli::CommandLine cl(
        QStringLiteral("wortava-arbeitsblatt"),
        QStringLiteral("--tabelle TABELLE [--anzahl N] [--db DATEI] [-o DATEI.pdf]\n"
                       "--schueler NAME [--tabelle TABELLE] [--anzahl N] [--db DATEI] "
                       "[-o DATEI.pdf]\n"
                       "--klasse [--tabelle TABELLE] [--anzahl N] [--db DATEI] [-o DATEI.pdf]"),
        kExitUsage);
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(
        QStringLiteral("Schreibt ein Arbeitsblatt zum Ausdrucken (PDF, A4): Titel, Datum, eine Zeile für\n"
                       "den Namen, die Fragen mit ihren zwei Antworten zum Ankreuzen (bei Rechtschreibung\n"
                       "mit Bild) und auf der letzten Seite die Lösungen."));
    const QCommandLineOption tableOption(
        QStringLiteral("tabelle"),
        QStringLiteral("grammatik, rechtschreibung oder zeiten (mit --schueler "
                       "oder --klasse ohne Angabe: alle drei)."),
        QStringLiteral("TABELLE"));
    const QCommandLineOption countOption(
        QStringLiteral("anzahl"),
        QStringLiteral("Höchstens so viele Fragen je Blatt (1 bis %1, Vorgabe %2).")
            .arg(kMaxQuestions)
            .arg(kDefaultQuestions),
        QStringLiteral("N"), QString::number(kDefaultQuestions));
    const QCommandLineOption dbOption(
        QStringLiteral("db"), QStringLiteral("Fragendatenbank (ohne Angabe: db1.mdb im aktuellen Ordner)."),
        QStringLiteral("DATEI"), QStringLiteral("db1.mdb"));
    const QCommandLineOption folderOption(
        QStringLiteral("programmordner"),
        QStringLiteral("Der Programmordner mit \"bilder\" und \"auswertung\" (ohne Angabe: der Ordner "
                       "des Programms)."),
        QStringLiteral("ORDNER"));
    const QCommandLineOption resultsOption(
        QStringLiteral("ergebnisse"),
        QStringLiteral("Ordner mit den Ergebnisdateien (ohne Angabe: \"auswertung\" im Programmordner)."),
        QStringLiteral("ORDNER"));
    const QCommandLineOption pupilOption(
        QStringLiteral("schueler"),
        QStringLiteral("Ein Übungsblatt mit den Fragen, die diese Schülerin oder dieser Schüler am "
                       "öftesten falsch beantwortet hat."),
        QStringLiteral("NAME"));
    const QCommandLineOption classOption(QStringLiteral("klasse"),
                                         QStringLiteral("Ein Übungsblatt je Schülerin und Schüler, alle in "
                                                        "einer PDF-Datei."));
    const QCommandLineOption outOption(
        {QStringLiteral("o"), QStringLiteral("ausgabe")},
        QStringLiteral("Die PDF-Datei (ohne Angabe: arbeitsblatt.pdf im aktuellen Ordner)."),
        QStringLiteral("DATEI.pdf"), QStringLiteral("arbeitsblatt.pdf"));
    parser.addOptions({tableOption, countOption, dbOption, folderOption, resultsOption, pupilOption,
                       classOption, outOption});
    cl.setEpilogue(QStringLiteral("Beispiel: wortava-arbeitsblatt --schueler Lena -o lena.pdf\n"
                                  "Endet mit 0 (gelungen), 1 (Fehler) oder 2 (falscher Aufruf)."));
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return cl.usageError(
            QStringLiteral("unbekannte Angabe „%1“.").arg(parser.positionalArguments().front()));

    std::optional<store::QuestionTable> table;
    if (parser.isSet(tableOption)) {
        table = store::tableFromName(parser.value(tableOption));
        if (!table)
            return cl.usageError(
                QStringLiteral("unbekannte Tabelle „%1“ (grammatik, rechtschreibung oder zeiten).")
                    .arg(parser.value(tableOption)));
    }
    bool ok = false;
    const int count = parser.value(countOption).toInt(&ok);
    if (!ok || count < 1 || count > kMaxQuestions)
        return cl.usageError(QStringLiteral("--anzahl braucht eine Zahl von 1 bis %1, nicht „%2“.")
                                 .arg(kMaxQuestions)
                                 .arg(parser.value(countOption)));
    const bool practice = parser.isSet(pupilOption) || parser.isSet(classOption);
    if (parser.isSet(pupilOption) && parser.isSet(classOption))
        return cl.usageError(QStringLiteral("--schueler und --klasse schließen einander aus."));
    if (!practice && !table)
        return cl.usageError(QStringLiteral("--tabelle, --schueler oder --klasse wird gebraucht."));
    const QString pupil = parser.value(pupilOption);
    if (parser.isSet(pupilOption) && pupil.trimmed().isEmpty())
        return cl.usageError(QStringLiteral("--schueler braucht einen Namen."));

    const QString programFolder =
        parser.isSet(folderOption) ? parser.value(folderOption) : QCoreApplication::applicationDirPath();
    const QString pictureFolder = QDir(programFolder).filePath(QStringLiteral("bilder"));
    const QString resultsFolder = parser.isSet(resultsOption)
                                      ? parser.value(resultsOption)
                                      : QDir(programFolder).filePath(QStringLiteral("auswertung"));
    const QString database = parser.value(dbOption);
    const QString output = parser.value(outOption);
    if (!QFileInfo(pictureFolder).isDir())
        err(QStringLiteral("Hinweis: Der Bilderordner „%1“ wurde nicht gefunden; die Rechtschreibfragen "
                           "bekommen kein Bild.")
                .arg(QDir::toNativeSeparators(pictureFolder)));

    QList<Sheet> sheets;
    try {
        if (!QFileInfo(database).isFile()) {
            err(QStringLiteral("Fehler: Die Fragendatenbank „%1“ wurde nicht gefunden.").arg(database));
            return kExitFailure;
        }
        if (!practice) {
            sheets.append(Sheet{tableTitle(*table), QString(), tableQuestions(database, *table, count)});
            if (sheets.front().questions.isEmpty()) {
                err(QStringLiteral("Fehler: Die Tabelle „%1“ enthält keine Fragen mit beiden Antworten.")
                        .arg(store::tableName(*table)));
                return kExitFailure;
            }
        } else {
            if (!practiceSheets(database, resultsFolder, table,
                                parser.isSet(pupilOption) ? std::optional<QString>(pupil) : std::nullopt,
                                count, &sheets))
                return kExitFailure;
        }
    } catch (const store::StoreError& e) {
        err(QStringLiteral("Fehler: %1 (%2)").arg(e.message(), database));
        return kExitFailure;
    }

    SheetOptions options;
    options.pictureFolder = pictureFolder;
    options.date = QDate::currentDate();
    options.draw = draw;
    QStringList notes;
    QString why;
    if (!writeWorksheetPdf(output, sheets, options, &notes, &why)) {
        err(QStringLiteral("Fehler: „%1“ konnte nicht geschrieben werden: %2").arg(output, why));
        return kExitFailure;
    }
    for (const QString& n : notes)
        err(QStringLiteral("Hinweis: ") + n);
    int questions = 0;
    for (const Sheet& s : sheets)
        questions += int(s.questions.size());
    const QString summary = QStringLiteral("%1 mit %2 Fragen nach „%3“ geschrieben.\n")
                                .arg(sheets.size() == 1 ? QStringLiteral("1 Blatt")
                                                        : QStringLiteral("%1 Blätter").arg(sheets.size()))
                                .arg(questions)
                                .arg(QDir::toNativeSeparators(output));
    std::fputs(summary.toLocal8Bit().constData(), stdout);
    return 0;
}
