// wortava-fragen: one question table to a CSV file and back.
#include "BackupCommands.h"
#include "QuestionTransfer.h"

#include "CommandLine.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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

int runExport(const QString& db, store::QuestionTable table, const QString& file, Encoding encoding) {
    const QList<Row> rows = readRows(db, table);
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
              bool replace) {
    const std::optional<QByteArray> bytes = readImportFile(file);
    if (!bytes)
        return kExitFailure;
    Problem problem;
    QStringList warnings;
    int skipped = 0;
    const std::optional<QList<Row>> rows = decodeCsv(*bytes, encoding, &problem, &warnings, &skipped);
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
    writeRows(db, table, *rows, replace);
    out(QStringLiteral("%1 in „%2“ %3%4.")
            .arg(questions(rows->size()), store::tableName(table),
                 replace ? QStringLiteral("gespeichert (die bisherigen ersetzt)")
                         : QStringLiteral("angehängt"),
                 skipped == 1 ? QStringLiteral(", 1 leere Zeile übersprungen")
                 : skipped    ? QStringLiteral(", %1 leere Zeilen übersprungen").arg(skipped)
                              : QString()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    cli::CommandLine cl(QStringLiteral("wortava-fragen"),
                        QStringLiteral("[--db DATEI] [--encoding KODIERUNG] export TABELLE DATEI.csv\n"
                                       "[--db DATEI] [--encoding KODIERUNG] import TABELLE DATEI.csv "
                                       "[--replace]\n"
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
    const QCommandLineOption replaceOption(
        QStringLiteral("replace"),
        QStringLiteral("Beim Import die Fragen der Tabelle ersetzen statt anzuhängen."));
    parser.addOptions({dbOption, encodingOption, replaceOption});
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
    const QStringList words = parser.positionalArguments();
    if (const auto done = runBackupCommand(db, words, [&](const QString& t) { return cl.usageError(t); }))
        return *done;
    if (words.size() != 3 || (words[0] != QLatin1String("export") && words[0] != QLatin1String("import")))
        return cl.usageError(
            QStringLiteral("export oder import, eine Tabelle und eine Datei werden gebraucht."));
    const bool isImport = words[0] == QLatin1String("import");
    if (replace && !isImport)
        return cl.usageError(QStringLiteral("--replace gilt nur für import."));
    const std::optional<store::QuestionTable> table = store::tableFromName(words[1]);
    if (!table)
        return cl.usageError(
            QStringLiteral("unbekannte Tabelle „%1“ (grammatik, rechtschreibung oder zeiten).")
                .arg(words[1]));

    try {
        return isImport ? runImport(db, *table, words[2], encoding, replace)
                        : runExport(db, *table, words[2], encoding);
    } catch (const store::StoreError& e) {
        err(QStringLiteral("Fehler: %1 (%2)%3")
                .arg(e.message(), db, isImport ? QStringLiteral(" Es wurde nichts geändert.") : QString()));
        return kExitFailure;
    }
}
