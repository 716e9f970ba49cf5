// SPDX-License-Identifier: EUPL-1.2
// wortava-fragen: one question table to a CSV file and back.
#include "BackupCommands.h"
#include "Messages.h"
#include "PictureTransfer.h"
#include "QuestionTransfer.h"
#include "TableCommands.h"

#include "CommandLine.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

using namespace wortava;
using namespace wortava::fragen;

namespace {

// Runs the commands that export a question table to CSV, import it again or empty it, with the
// pictures on request. main reads the options, lets runBackupCommand take its own commands first,
// checks that the words and options fit together, and only then calls runExport, runImport or
// runClear. Those do the work through the functions of the other modules and print the results
// themselves, returning the exit code. Store errors are not handled on the way; they travel up to
// main, which turns them into one message.
constexpr qint64 kMaxImportSize = 64 * 1024 * 1024;

// Prints its own error, so the caller only has to return the exit code.
std::optional<QByteArray> readImportFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        err(QStringLiteral("Fehler: Die Datei „%1“ wurde nicht gefunden.").arg(path));
        return std::nullopt;
    }
    // isFile() turns away folders, and the size is checked before anything is read into memory.
    if (!info.isFile() || info.size() > kMaxImportSize) {
        err(QStringLiteral("Fehler: „%1“ ist keine gewöhnliche Datei oder größer als 64 MB.").arg(path));
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Fehler: „%1“ kann nicht gelesen werden: %2").arg(path, f.errorString()));
        return std::nullopt;
    }
    return f.read(kMaxImportSize);
}

// The pictures' lines after the counts: what is missing, what was renamed.
void reportPictures(const PictureCopy& copy) {
    // With 13 missing pictures, ten are listed and the last line speaks of 3 more; with 11 the
    // singular form is used. Renamed pictures are all listed, because each one changes a value in
    // the table.
    constexpr qsizetype kShown = 10;
    for (qsizetype i = 0; i < copy.missing.size() && i < kShown; ++i)
        err(QStringLiteral("Hinweis: Bild fehlt: ") + copy.missing[i]);
    if (copy.missing.size() > kShown)
        err(copy.missing.size() == kShown + 1
                ? QStringLiteral("Hinweis: … und bei einem weiteren Datensatz fehlt das Bild.")
                : QStringLiteral("Hinweis: … und bei %1 weiteren Datensätzen fehlt das Bild.")
                      .arg(copy.missing.size() - kShown));
    for (const QString& r : copy.renamed)
        err(QStringLiteral("Hinweis: ") + r);
}

// An empty exportTo or importFrom means that the option was not given, and runExport and runImport
// test for just that.
struct PictureFolders {
    QString program;    // the program's bilder/
    QString exportTo;   // --mit-bildern
    QString importFrom; // --bilder
};

int runExport(const QString& db, store::QuestionTable table, const QString& file, Encoding encoding,
              const PictureFolders& pictures) {
    // Read before any folder or file is made, so a missing database leaves no traces in the
    // target.
    const QList<Row> rows = readRows(db, table);
    // The CSV file may lie in this very folder, as when main derives its name, so the folder has
    // to exist before the file is opened.
    if (!pictures.exportTo.isEmpty() && !QDir().mkpath(pictures.exportTo)) {
        err(QStringLiteral("Fehler: Der Ordner „%1“ kann nicht angelegt werden.")
                .arg(QDir::toNativeSeparators(pictures.exportTo)));
        return kExitFailure;
    }
    Problem problem;
    // Encoded completely in memory first: a text that does not fit Windows-1252 is found before an
    // existing CSV file is touched.
    const std::optional<QByteArray> bytes = encodeCsv(rows, encoding, &problem);
    if (!bytes) {
        err(QStringLiteral("Fehler: Nichts exportiert. ") + problem.reason);
        return kExitFailure;
    }
    // The new content replaces the old file only on commit(), so a failed write keeps the previous
    // export.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size() || !f.commit()) {
        err(QStringLiteral("Fehler: „%1“ konnte nicht geschrieben werden: %2").arg(file, f.errorString()));
        return kExitFailure;
    }
    out(QStringLiteral("%1 aus „%2“ nach „%3“ exportiert.")
            .arg(questions(rows.size()), store::tableName(table), file));
    // Pictures follow after the CSV file is complete. If copying fails, that file stays, and the
    // exit code still reports a failure.
    if (!pictures.exportTo.isEmpty()) {
        PictureCopy copy;
        QString why;
        const bool copied = exportPictures(rows, pictures.program, pictures.exportTo, &copy, &why);
        // Reported before the result is looked at, so missing pictures found up to a failure are
        // still named.
        reportPictures(copy);
        if (!copied) {
            err(QStringLiteral("Fehler: Die Bilder wurden nicht alle kopiert: ") + why);
            return kExitFailure;
        }
        out(QStringLiteral("%1 nach „%2“ kopiert.")
                .arg(copy.copied == 1 ? QStringLiteral("1 Bild")
                                      : QStringLiteral("%1 Bilder").arg(copy.copied),
                     QDir::toNativeSeparators(QDir(pictures.exportTo).filePath(QStringLiteral("bilder")))));
    }
    // Such rows are exported all the same, so nothing is lost, but decodeCsv would refuse the
    // file; the user learns it now and not at the import.
    QStringList broken;
    for (qsizetype r = 0; r < rows.size(); ++r)
        if (hasLineBreak(rows[r]))
            broken.append(QString::number(r + 1));
    // Names at most five records. With breaks in records 2, 4, 5, 7, 8 and 9 it lists "2, 4, 5, 7,
    // 8 …".
    if (!broken.isEmpty())
        err(QStringLiteral("Hinweis: %1 (Datensatz %2) %3 einen Zeilenumbruch; der Import nimmt die Datei "
                           "erst an, wenn er entfernt ist.")
                .arg(questions(broken.size()),
                     broken.size() > 5 ? broken.mid(0, 5).join(QStringLiteral(", ")) + QStringLiteral(" …")
                                       : broken.join(QStringLiteral(", ")),
                     broken.size() == 1 ? QStringLiteral("enthält") : QStringLiteral("enthalten")));
    return 0;
}

// What the command line says about one import, filled in by main. Duplicates are skipped here
// unless asked otherwise, while writeRows on its own keeps them.
struct ImportCall {
    QString file;
    Encoding encoding = Encoding::Utf8;
    bool evenIfUtf8 = false;
    bool replace = false;
    bool confirmed = false; // --ja
    Duplicates duplicates = Duplicates::Skip;
};

void reportCounts(const WriteCounts& counts, store::QuestionTable table, const ImportCall& call, int blank) {
    // All four texts go into a single arg() call, which fills the places in one pass, so a percent
    // sign in one of them is not taken for a place. The last text is empty when no blank lines
    // were skipped.
    out(QStringLiteral("%1 in „%2“ %3%4.")
            .arg(questions(counts.added), store::tableName(table),
                 call.replace ? QStringLiteral("gespeichert (die bisherigen ersetzt)")
                              : QStringLiteral("angehängt"),
                 blank == 1 ? QStringLiteral(", 1 leere Zeile übersprungen")
                 : blank    ? QStringLiteral(", %1 leere Zeilen übersprungen").arg(blank)
                            : QString()));
    // Silent at zero, so a plain import prints one line. The two counts never overlap, because
    // writeRows puts each skipped row into one of them.
    if (counts.inTable > 0)
        out(counts.inTable == 1
                ? QStringLiteral("1 Frage war schon in der Tabelle und wurde übersprungen.")
                : QStringLiteral("%1 Fragen waren schon in der Tabelle und wurden übersprungen.")
                      .arg(counts.inTable));
    if (counts.inFile > 0)
        out(counts.inFile == 1
                ? QStringLiteral("1 Zeile wiederholte eine Frage der Datei und wurde übersprungen.")
                : QStringLiteral("%1 Zeilen wiederholten eine Frage der Datei und wurden übersprungen.")
                      .arg(counts.inFile));
}

// Decodes the whole file first, then copies pictures, then backs up, then writes the rows. The
// order matters: a faulty file stops before anything is copied, and the rows must carry their
// final picture names when they are stored.
int runImport(const QString& db, store::QuestionTable table, const ImportCall& call,
              const PictureFolders& pictures) {
    const std::optional<QByteArray> bytes = readImportFile(call.file);
    if (!bytes)
        return kExitFailure;
    Problem problem;
    QStringList warnings;
    int blank = 0;
    std::optional<QList<Row>> rows =
        decodeCsv(*bytes, call.encoding, &problem, &warnings, &blank, call.evenIfUtf8);
    // Printed before the rows are checked, so the hints also appear when decoding failed and may
    // help to explain why.
    for (const QString& w : warnings)
        err(QStringLiteral("Hinweis: ") + w);
    if (!rows) {
        // Column 0 means that the fault concerns the whole line, for example a wrong number of
        // fields; then only the line is named.
        const QString column =
            problem.column > 0 ? QStringLiteral(", Spalte %1").arg(problem.column) : QString();
        err(QStringLiteral("%1, Zeile %2%3: %4. Es wurde nichts geändert.")
                .arg(call.file, QString::number(problem.line), column, problem.reason));
        return kExitFailure;
    }
    // An empty table is rarely what a replace is for; more likely the wrong file, unless it is said.
    if (call.replace && rows->isEmpty() && !call.confirmed) {
        err(QStringLiteral("Fehler: „%1“ enthält keine Fragen; --replace hätte die Tabelle geleert. "
                           "Es wurde nichts geändert. Soll die Tabelle wirklich leer werden, --ja angeben.")
                .arg(call.file));
        return kExitFailure;
    }
    PictureCopy copy;
    if (!pictures.importFrom.isEmpty()) {
        // The database must open before a picture is copied; the rows then name the pictures as copied.
        readRows(db, table);
        QString why;
        int line = 0;
        // Changes the picture names in *rows. This has to happen before writeRows compares
        // questions, since the picture is part of the comparison: a row whose picture became
        // "Haus-2" is matched under that name.
        if (!importPictures(*rows, pictures.importFrom, pictures.program, &copy, &why, &line)) {
            err(QStringLiteral("Fehler: %1 Die Fragen wurden nicht geändert.").arg(why));
            return kExitFailure;
        }
    }
    // Only a replace removes rows, so only a replace needs the backup; appending goes on without
    // one.
    if (call.replace) {
        readRows(db, table); // a missing database is told as such, before a backup is tried
        backUpFirst(db);
    }
    // Throws if the database fails, in which case no counts are printed.
    const WriteCounts counts = writeRows(db, table, *rows, call.replace, call.duplicates);
    reportCounts(counts, table, call, blank);
    // The picture line comes after the rows are stored, so it never announces success for an
    // import that failed.
    if (!pictures.importFrom.isEmpty()) {
        out(QStringLiteral("%1 nach „%2“ kopiert, %3 schon vorhanden.")
                .arg(copy.copied == 1 ? QStringLiteral("1 Bild")
                                      : QStringLiteral("%1 Bilder").arg(copy.copied),
                     QDir::toNativeSeparators(pictures.program), QString::number(copy.alreadyThere)));
    } else {
        // Without a folder to copy from, the pictures must be in the program's bilder/ already. A
        // skipped row was not imported: its picture is not this import's concern.
        for (const qsizetype i : counts.skipped)
            (*rows)[i].values[4].reset();
        // By now the skipped rows have lost their picture value in memory, and missingPictures
        // passes over rows without one. The table is not affected, since it was written before.
        copy.missing = missingPictures(*rows, pictures.program);
    }
    reportPictures(copy);
    return 0;
}

// The options, each once; main reads them.
struct Options {
    // The default name is relative, so it is looked for in the folder the command is started from,
    // not in the program's folder.
    QCommandLineOption db{QStringLiteral("db"),
                          QStringLiteral("Fragendatenbank (ohne Angabe: db1.mdb im aktuellen Ordner)."),
                          QStringLiteral("DATEI"), QStringLiteral("db1.mdb")};
    // No default value is set here; without the option main keeps the UTF-8 preset in ImportCall.
    QCommandLineOption encoding{
        QStringLiteral("encoding"),
        QStringLiteral("utf-8 (Vorgabe) oder windows-1252 für ältere Tabellenprogramme."),
        QStringLiteral("KODIERUNG")};
    QCommandLineOption evenIfUtf8{
        QStringLiteral("wirklich-windows-1252"),
        QStringLiteral(
            "Beim Import mit --encoding windows-1252 auch eine Datei, die nach UTF-8 aussieht, als "
            "Windows-1252 lesen (sonst wird sie abgewiesen, weil Umlaute falsch gespeichert würden).")};
    QCommandLineOption replace{
        QStringLiteral("replace"),
        QStringLiteral("Beim Import die Fragen der Tabelle ersetzen statt anzuhängen.")};
    QCommandLineOption allowDuplicates{
        QStringLiteral("doppelte-erlauben"),
        QStringLiteral("Beim Import auch Fragen übernehmen, die schon in der Tabelle oder weiter oben in der "
                       "Datei stehen (sonst werden sie übersprungen und gezählt).")};
    // One option with two uses: it answers the question of "leeren" in advance, and it lets import
    // --replace accept a file without questions. misfit refuses it anywhere else.
    QCommandLineOption yes{QStringLiteral("ja"),
                           QStringLiteral("Ohne Nachfrage leeren; mit import --replace auch eine Datei ohne "
                                          "Fragen annehmen (die Tabelle wird dann leer).")};
    QCommandLineOption withPictures{
        QStringLiteral("mit-bildern"),
        QStringLiteral("Beim Export die Bilder der Fragen nach ZIELORDNER/bilder kopieren (ohne DATEI.csv: "
                       "die CSV-Datei als ZIELORDNER/TABELLE.csv)."),
        QStringLiteral("ZIELORDNER")};
    // Not to be confused with the folder option below: this one names where pictures come from,
    // that one where the program keeps its own.
    QCommandLineOption pictures{
        QStringLiteral("bilder"),
        QStringLiteral(
            "Beim Import die Bilder der Fragen aus diesem Ordner in den Bilderordner des Programms "
            "kopieren."),
        QStringLiteral("ORDNER")};
    QCommandLineOption folder{
        QStringLiteral("programmordner"),
        QStringLiteral("Der Programmordner mit \"bilder\" (ohne Angabe: der Ordner des Programms)."),
        QStringLiteral("ORDNER")};
};

void describe(cli::CommandLine& cl, const Options& o) {
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(QStringLiteral(
        "Bringt eine Fragentabelle in eine CSV-Datei (export) und zurück (import), oder leert sie."));
    // main reads the values through these same option objects, so the names are spelled in one
    // place. An option added to Options has to be listed here as well, or the parser does not know
    // it.
    parser.addOptions({o.db, o.encoding, o.evenIfUtf8, o.replace, o.allowDuplicates, o.yes, o.withPictures,
                       o.pictures, o.folder});
    parser.addPositionalArgument(QStringLiteral("export|import|leeren"),
                                 QStringLiteral("Was geschehen soll."));
    parser.addPositionalArgument(QStringLiteral("TABELLE"),
                                 QStringLiteral("grammatik, rechtschreibung oder zeiten."));
    parser.addPositionalArgument(QStringLiteral("DATEI.csv"), QStringLiteral("Die CSV-Datei."));
    // Explains the rules a user cannot guess from the options: how NULL and empty text differ,
    // when rows are skipped and when a backup is made. It has to be kept in step with decodeCsv,
    // writeRows and runClear.
    cl.setEpilogue(QStringLiteral(
        "Die CSV-Datei hat die Kopfzeile\n"
        "Frage;falsche Antwort;richtige Antwort;Schwierigkeitsgrad;Bild\n"
        "Ein leeres Feld ist ein leerer Wert (NULL), \"\" ein leerer Text. Der Import ändert nur\n"
        "etwas, wenn die ganze Datei fehlerfrei ist. Eine Zeile, deren Frage, beide Antworten und\n"
        "Bild schon in der Tabelle oder weiter oben in der Datei stehen, wird übersprungen und\n"
        "gezählt (mit --doppelte-erlauben übernommen). Der Import nennt Zeilen, deren Bild im\n"
        "Ordner bilder fehlt.\n"
        "leeren TABELLE löscht alle Fragen der Tabelle; es fragt am Terminal nach, ohne Terminal\n"
        "nur mit --ja. Vor leeren und import --replace legt es wie der Editor die Sicherung des\n"
        "Tages an, falls es noch keine gibt.\n"
        "sicherungen listet die Sicherungen im Ordner „Sicherungen“ neben der Datenbank, die der\n"
        "Editor vor der ersten Änderung eines Tages anlegt; wiederherstellen DATUM schreibt eine\n"
        "davon zurück, nachdem der jetzige Stand gesichert ist (nicht, solange der Editor offen ist)."));
}

// A wrong combination of options, or an empty text when the call is sound.
QString misfit(const QCommandLineParser& parser, const Options& o, const QString& command, Encoding encoding,
               const PictureFolders& pictures) {
    // An option that would have no effect is refused instead of ignored, so a user who types
    // --replace with export learns of the mistake. The checks run in order and the first that
    // fails gives the message.
    const bool isImport = command == QLatin1String("import");
    if (parser.isSet(o.replace) && !isImport)
        return QStringLiteral("--replace gilt nur für import.");
    if (parser.isSet(o.allowDuplicates) && !isImport)
        return QStringLiteral("--doppelte-erlauben gilt nur für import.");
    // For import, --ja is accepted only together with --replace, because appending has nothing to
    // confirm.
    if (parser.isSet(o.yes) && command != QLatin1String("leeren") && !(isImport && parser.isSet(o.replace)))
        return QStringLiteral("--ja gilt nur für leeren und import --replace.");
    // Depends on the encoding already read from the command line, so main has to evaluate
    // --encoding before it calls this.
    if (parser.isSet(o.evenIfUtf8) && (!isImport || encoding != Encoding::Windows1252))
        return QStringLiteral("--wirklich-windows-1252 gilt nur für import mit --encoding windows-1252.");
    // An option given with an empty value counts as set but names no folder, so both have to be
    // tested.
    if (parser.isSet(o.withPictures) && (command != QLatin1String("export") || pictures.exportTo.isEmpty()))
        return QStringLiteral("--mit-bildern gilt nur für export und braucht einen Ordner.");
    if (parser.isSet(o.pictures) && (!isImport || pictures.importFrom.isEmpty()))
        return QStringLiteral("--bilder gilt nur für import und braucht einen Ordner.");
    return {};
}

int reportStoreError(const store::StoreError& e, const QString& db, bool changing) {
    // A missing database: where it was looked for, and how to name another.
    const QString where =
        QFileInfo::exists(db)
            ? QStringLiteral(" (%1)").arg(db)
            : QStringLiteral(" Gesucht wurde „%1“; eine andere Datenbank mit --db angeben, z. B. --db "
                             "/var/lib/wortava/db1.mdb.")
                  .arg(QDir::toNativeSeparators(QFileInfo(db).absoluteFilePath()));
    err(QStringLiteral("Fehler: %1%2%3")
            .arg(e.message(), where, changing ? QStringLiteral(" Es wurde nichts geändert.") : QString()));
    return kExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    // Needed before the arguments and the program's folder are asked for further down, as both
    // come from the application object.
    QCoreApplication app(argc, argv);
    cli::CommandLine cl(
        QStringLiteral("wortava-fragen"),
        QStringLiteral("[--db DATEI] [--encoding KODIERUNG] export TABELLE DATEI.csv "
                       "[--mit-bildern ZIELORDNER]\n"
                       "[--db DATEI] [--encoding KODIERUNG] export TABELLE --mit-bildern ZIELORDNER\n"
                       "[--db DATEI] [--encoding KODIERUNG [--wirklich-windows-1252]] import TABELLE "
                       "DATEI.csv [--replace [--ja]] [--doppelte-erlauben] [--bilder ORDNER]\n"
                       "[--db DATEI] leeren TABELLE [--ja]\n"
                       "[--db DATEI] sicherungen | wiederherstellen DATUM"),
        kExitUsage);
    // Lives until the end of main, because the option objects are used for reading the values long
    // after describe() has registered them.
    const Options o;
    describe(cl, o);
    QCommandLineParser& parser = cl.parser();
    // A value here means the call is already settled, and it is the exit code.
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    const QString db = parser.value(o.db);
    ImportCall call;
    if (parser.isSet(o.encoding)) {
        const QString value = parser.value(o.encoding);
        // Checked for every command, so a mistyped encoding is a usage error and never falls back
        // to UTF-8 unnoticed.
        const auto e = encodingFromName(value);
        if (!e)
            return cl.usageError(
                QStringLiteral("unbekannte Kodierung „%1“ (utf-8 oder windows-1252).").arg(value));
        call.encoding = *e;
    }
    QStringList words = parser.positionalArguments();
    // Comes before the words are counted, because the backup commands take a different number of
    // them and would fail the checks below. The callback lets them report a wrong call in the same
    // form as main.
    if (const auto done = runBackupCommand(db, words, [&](const QString& t) { return cl.usageError(t); }))
        return *done;
    PictureFolders pictures;
    pictures.exportTo = parser.value(o.withPictures);
    pictures.importFrom = parser.value(o.pictures);
    // "bilder" is appended in both cases, so --programmordner has to name the folder that contains
    // it, not the picture folder itself.
    pictures.program =
        QDir(parser.isSet(o.folder) ? parser.value(o.folder) : QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("bilder"));
    // value(0) gives an empty text when no words were typed, which matches no command and ends in
    // the usage error below.
    const QString command = words.value(0);
    // "export zeiten --mit-bildern X" becomes an export to X/zeiten.csv. This has to happen before
    // the words are counted, since the added name is the third word an export needs.
    if (words.size() == 2 && command == QLatin1String("export") && !pictures.exportTo.isEmpty())
        words.append(QDir(pictures.exportTo).filePath(words[1] + QStringLiteral(".csv")));
    const bool isClear = command == QLatin1String("leeren");
    // After this check words[1] exists for every command, which the table lookup below relies on.
    if (isClear
            ? words.size() != 2
            : words.size() != 3 || (command != QLatin1String("export") && command != QLatin1String("import")))
        return cl.usageError(isClear
                                 ? QStringLiteral("leeren braucht eine Tabelle und sonst nichts.")
                                 : QStringLiteral("export, import oder leeren, eine Tabelle und (außer bei "
                                                  "leeren) eine Datei werden gebraucht."));
    // An empty text means that the options fit the command.
    if (const QString why = misfit(parser, o, command, call.encoding, pictures); !why.isEmpty())
        return cl.usageError(why);
    // Tested before the database is opened; otherwise a mistyped folder would only show up as a
    // long list of missing pictures.
    if (!pictures.importFrom.isEmpty() && !QFileInfo(pictures.importFrom).isDir()) {
        err(QStringLiteral("Fehler: Der Bilderordner „%1“ wurde nicht gefunden. Es wurde nichts geändert.")
                .arg(QDir::toNativeSeparators(pictures.importFrom)));
        return kExitFailure;
    }
    // The name is checked against the known tables before any command runs, so the file name built
    // from it above is not used for an unknown one.
    const std::optional<store::QuestionTable> table = store::tableFromName(words[1]);
    if (!table)
        return cl.usageError(
            QStringLiteral("unbekannte Tabelle „%1“ (grammatik, rechtschreibung oder zeiten).")
                .arg(words[1]));
    // "leeren" has only two words; value(2) then gives an empty text instead of reading past the
    // end.
    call.file = words.value(2);
    call.evenIfUtf8 = parser.isSet(o.evenIfUtf8);
    call.replace = parser.isSet(o.replace);
    call.confirmed = parser.isSet(o.yes);
    call.duplicates = parser.isSet(o.allowDuplicates) ? Duplicates::Keep : Duplicates::Skip;
    // Reading, writing and clearing all throw StoreError, and none of the run functions catches
    // it, so every database failure arrives here.
    try {
        if (isClear)
            return runClear(db, *table, call.confirmed);
        return command == QLatin1String("import") ? runImport(db, *table, call, pictures)
                                                  : runExport(db, *table, call.file, call.encoding, pictures);
    } catch (const store::StoreError& e) {
        // An export does not write to the database, so for it the remark that nothing was changed
        // is left out.
        return reportStoreError(e, db, command != QLatin1String("export"));
    }
}
