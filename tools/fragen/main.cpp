// SPDX-License-Identifier: EUPL-1.2
// wortava-fragen: one question table to a CSV file and back.
#include "BackupCommands.h"
#include "PictureTransfer.h"
#include "QuestionTransfer.h"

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

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr qint64 kMaxImportSize = 64 * 1024 * 1024;

void err(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

void out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

std::optional<QByteArray> readImportFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        err(QStringLiteral("Fehler: Die Datei „%1“ wurde nicht gefunden.").arg(path));
        return std::nullopt;
    }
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

// "1 Frage", "2 Fragen".
QString questions(qsizetype n) {
    return n == 1 ? QStringLiteral("1 Frage") : QStringLiteral("%1 Fragen").arg(n);
}

// The pictures' lines after the counts: what is missing, what was renamed.
void reportPictures(const PictureCopy& copy) {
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

struct PictureFolders {
    QString program;    // the program's bilder/
    QString exportTo;   // --mit-bildern
    QString importFrom; // --bilder
};

int runExport(const QString& db, store::QuestionTable table, const QString& file, Encoding encoding,
              const PictureFolders& pictures) {
    const QList<Row> rows = readRows(db, table);
    if (!pictures.exportTo.isEmpty() && !QDir().mkpath(pictures.exportTo)) {
        err(QStringLiteral("Fehler: Der Ordner „%1“ kann nicht angelegt werden.")
                .arg(QDir::toNativeSeparators(pictures.exportTo)));
        return kExitFailure;
    }
    Problem problem;
    const std::optional<QByteArray> bytes = encodeCsv(rows, encoding, &problem);
    if (!bytes) {
        err(QStringLiteral("Fehler: Nichts exportiert. ") + problem.reason);
        return kExitFailure;
    }
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size() || !f.commit()) {
        err(QStringLiteral("Fehler: „%1“ konnte nicht geschrieben werden: %2").arg(file, f.errorString()));
        return kExitFailure;
    }
    out(QStringLiteral("%1 aus „%2“ nach „%3“ exportiert.")
            .arg(questions(rows.size()), store::tableName(table), file));
    if (!pictures.exportTo.isEmpty()) {
        PictureCopy copy;
        QString why;
        const bool copied = exportPictures(rows, pictures.program, pictures.exportTo, &copy, &why);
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
    QStringList broken;
    for (qsizetype r = 0; r < rows.size(); ++r)
        if (hasLineBreak(rows[r]))
            broken.append(QString::number(r + 1));
    if (!broken.isEmpty())
        err(QStringLiteral("Hinweis: %1 (Datensatz %2) %3 einen Zeilenumbruch; der Import nimmt die Datei "
                           "erst an, wenn er entfernt ist.")
                .arg(questions(broken.size()),
                     broken.size() > 5 ? broken.mid(0, 5).join(QStringLiteral(", ")) + QStringLiteral(" …")
                                       : broken.join(QStringLiteral(", ")),
                     broken.size() == 1 ? QStringLiteral("enthält") : QStringLiteral("enthalten")));
    return 0;
}

int runImport(const QString& db, store::QuestionTable table, const QString& file, Encoding encoding,
              bool evenIfUtf8, bool replace, const PictureFolders& pictures) {
    const std::optional<QByteArray> bytes = readImportFile(file);
    if (!bytes)
        return kExitFailure;
    Problem problem;
    QStringList warnings;
    int skipped = 0;
    std::optional<QList<Row>> rows = decodeCsv(*bytes, encoding, &problem, &warnings, &skipped, evenIfUtf8);
    for (const QString& w : warnings)
        err(QStringLiteral("Hinweis: ") + w);
    if (!rows) {
        const QString column =
            problem.column > 0 ? QStringLiteral(", Spalte %1").arg(problem.column) : QString();
        err(QStringLiteral("%1, Zeile %2%3: %4. Es wurde nichts geändert.")
                .arg(file, QString::number(problem.line), column, problem.reason));
        return kExitFailure;
    }
    // An empty table is never what a replace is for; more likely the wrong file.
    if (replace && rows->isEmpty()) {
        err(QStringLiteral("Fehler: „%1“ enthält keine Fragen; --replace hätte die Tabelle geleert. "
                           "Es wurde nichts geändert.")
                .arg(file));
        return kExitFailure;
    }
    PictureCopy copy;
    if (!pictures.importFrom.isEmpty()) {
        // The database must open before a picture is copied; the rows then name the pictures as copied.
        readRows(db, table);
        QString why;
        int line = 0;
        if (!importPictures(*rows, pictures.importFrom, pictures.program, &copy, &why, &line)) {
            err(QStringLiteral("Fehler: %1 Die Fragen wurden nicht geändert.").arg(why));
            return kExitFailure;
        }
    }
    writeRows(db, table, *rows, replace);
    out(QStringLiteral("%1 in „%2“ %3%4.")
            .arg(questions(rows->size()), store::tableName(table),
                 replace ? QStringLiteral("gespeichert (die bisherigen ersetzt)")
                         : QStringLiteral("angehängt"),
                 skipped == 1 ? QStringLiteral(", 1 leere Zeile übersprungen")
                 : skipped    ? QStringLiteral(", %1 leere Zeilen übersprungen").arg(skipped)
                              : QString()));
    if (!pictures.importFrom.isEmpty()) {
        out(QStringLiteral("%1 nach „%2“ kopiert, %3 schon vorhanden.")
                .arg(copy.copied == 1 ? QStringLiteral("1 Bild")
                                      : QStringLiteral("%1 Bilder").arg(copy.copied),
                     QDir::toNativeSeparators(pictures.program), QString::number(copy.alreadyThere)));
        reportPictures(copy);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    cli::CommandLine cl(
        QStringLiteral("wortava-fragen"),
        QStringLiteral("[--db DATEI] [--encoding KODIERUNG] export TABELLE DATEI.csv "
                       "[--mit-bildern ZIELORDNER]\n"
                       "[--db DATEI] [--encoding KODIERUNG] export TABELLE --mit-bildern ZIELORDNER\n"
                       "[--db DATEI] [--encoding KODIERUNG [--wirklich-windows-1252]] import TABELLE "
                       "DATEI.csv [--replace] [--bilder ORDNER]\n"
                       "[--db DATEI] sicherungen | wiederherstellen DATUM"),
        kExitUsage);
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(
        QStringLiteral("Bringt eine Fragentabelle in eine CSV-Datei (export) und zurück (import)."));
    const QCommandLineOption dbOption(
        QStringLiteral("db"), QStringLiteral("Fragendatenbank (ohne Angabe: db1.mdb im aktuellen Ordner)."),
        QStringLiteral("DATEI"), QStringLiteral("db1.mdb"));
    const QCommandLineOption encodingOption(
        QStringLiteral("encoding"),
        QStringLiteral("utf-8 (Vorgabe) oder windows-1252 für ältere Tabellenprogramme."),
        QStringLiteral("KODIERUNG"));
    const QCommandLineOption evenIfUtf8Option(
        QStringLiteral("wirklich-windows-1252"),
        QStringLiteral(
            "Beim Import mit --encoding windows-1252 auch eine Datei, die nach UTF-8 aussieht, als "
            "Windows-1252 lesen (sonst wird sie abgewiesen, weil Umlaute falsch gespeichert würden)."));
    const QCommandLineOption replaceOption(
        QStringLiteral("replace"),
        QStringLiteral("Beim Import die Fragen der Tabelle ersetzen statt anzuhängen."));
    const QCommandLineOption withPicturesOption(
        QStringLiteral("mit-bildern"),
        QStringLiteral("Beim Export die Bilder der Fragen nach ZIELORDNER/bilder kopieren (ohne DATEI.csv: "
                       "die CSV-Datei als ZIELORDNER/TABELLE.csv)."),
        QStringLiteral("ZIELORDNER"));
    const QCommandLineOption picturesOption(
        QStringLiteral("bilder"),
        QStringLiteral(
            "Beim Import die Bilder der Fragen aus diesem Ordner in den Bilderordner des Programms "
            "kopieren."),
        QStringLiteral("ORDNER"));
    const QCommandLineOption folderOption(
        QStringLiteral("programmordner"),
        QStringLiteral("Der Programmordner mit \"bilder\" (ohne Angabe: der Ordner des Programms)."),
        QStringLiteral("ORDNER"));
    parser.addOptions({dbOption, encodingOption, evenIfUtf8Option, replaceOption, withPicturesOption,
                       picturesOption, folderOption});
    parser.addPositionalArgument(QStringLiteral("export|import"), QStringLiteral("Die Richtung."));
    parser.addPositionalArgument(QStringLiteral("TABELLE"),
                                 QStringLiteral("grammatik, rechtschreibung oder zeiten."));
    parser.addPositionalArgument(QStringLiteral("DATEI.csv"), QStringLiteral("Die CSV-Datei."));
    cl.setEpilogue(QStringLiteral(
        "Die CSV-Datei hat die Kopfzeile\n"
        "Frage;falsche Antwort;richtige Antwort;Schwierigkeitsgrad;Bild\n"
        "Ein leeres Feld ist ein leerer Wert (NULL), \"\" ein leerer Text. Der Import ändert nur\n"
        "etwas, wenn die ganze Datei fehlerfrei ist.\n"
        "sicherungen listet die Sicherungen im Ordner „Sicherungen“ neben der Datenbank, die der\n"
        "Editor vor der ersten Änderung eines Tages anlegt; wiederherstellen DATUM schreibt eine\n"
        "davon zurück, nachdem der jetzige Stand gesichert ist (nicht, solange der Editor offen ist)."));
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    const QString db = parser.value(dbOption);
    Encoding encoding = Encoding::Utf8;
    if (parser.isSet(encodingOption)) {
        const QString value = parser.value(encodingOption);
        const auto e = encodingFromName(value);
        if (!e)
            return cl.usageError(
                QStringLiteral("unbekannte Kodierung „%1“ (utf-8 oder windows-1252).").arg(value));
        encoding = *e;
    }
    const bool replace = parser.isSet(replaceOption);
    QStringList words = parser.positionalArguments();
    if (const auto done = runBackupCommand(db, words, [&](const QString& t) { return cl.usageError(t); }))
        return *done;
    PictureFolders pictures;
    pictures.exportTo = parser.value(withPicturesOption);
    pictures.importFrom = parser.value(picturesOption);
    pictures.program =
        QDir(parser.isSet(folderOption) ? parser.value(folderOption) : QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("bilder"));
    if (words.size() == 2 && words[0] == QLatin1String("export") && !pictures.exportTo.isEmpty())
        words.append(QDir(pictures.exportTo).filePath(words[1] + QStringLiteral(".csv")));
    if (words.size() != 3 || (words[0] != QLatin1String("export") && words[0] != QLatin1String("import")))
        return cl.usageError(
            QStringLiteral("export oder import, eine Tabelle und eine Datei werden gebraucht."));
    const bool isImport = words[0] == QLatin1String("import");
    if (replace && !isImport)
        return cl.usageError(QStringLiteral("--replace gilt nur für import."));
    if (parser.isSet(evenIfUtf8Option) && (!isImport || encoding != Encoding::Windows1252))
        return cl.usageError(QStringLiteral("--wirklich-windows-1252 gilt nur für import mit --encoding "
                                            "windows-1252."));
    if (parser.isSet(withPicturesOption) && (isImport || pictures.exportTo.isEmpty()))
        return cl.usageError(QStringLiteral("--mit-bildern gilt nur für export und braucht einen Ordner."));
    if (parser.isSet(picturesOption) && (!isImport || pictures.importFrom.isEmpty()))
        return cl.usageError(QStringLiteral("--bilder gilt nur für import und braucht einen Ordner."));
    if (!pictures.importFrom.isEmpty() && !QFileInfo(pictures.importFrom).isDir()) {
        err(QStringLiteral("Fehler: Der Bilderordner „%1“ wurde nicht gefunden. Es wurde nichts geändert.")
                .arg(QDir::toNativeSeparators(pictures.importFrom)));
        return kExitFailure;
    }
    const std::optional<store::QuestionTable> table = store::tableFromName(words[1]);
    if (!table)
        return cl.usageError(
            QStringLiteral("unbekannte Tabelle „%1“ (grammatik, rechtschreibung oder zeiten).")
                .arg(words[1]));

    try {
        return isImport ? runImport(db, *table, words[2], encoding, parser.isSet(evenIfUtf8Option), replace,
                                    pictures)
                        : runExport(db, *table, words[2], encoding, pictures);
    } catch (const store::StoreError& e) {
        // A missing database: where it was looked for, and how to name another.
        const QString where =
            QFileInfo::exists(db)
                ? QStringLiteral(" (%1)").arg(db)
                : QStringLiteral(" Gesucht wurde „%1“; eine andere Datenbank mit --db angeben, z. B. --db "
                                 "/var/lib/wortava/db1.mdb.")
                      .arg(QDir::toNativeSeparators(QFileInfo(db).absoluteFilePath()));
        err(QStringLiteral("Fehler: %1%2%3")
                .arg(e.message(), where,
                     isImport ? QStringLiteral(" Es wurde nichts geändert.") : QString()));
        return kExitFailure;
    }
}
