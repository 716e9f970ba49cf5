// SPDX-License-Identifier: EUPL-1.2
// wortava-import-mdb: copies the question tables of an old Access (Jet) file into a new question store.
// Exit codes are listed in docs/JET.md and in its --help.
#include "ExitCodes.h"
#include "JetReader.h"
#include "Limits.h"
#include "QuestionImport.h"
#include "Target.h"
#include "ToolOutput.h"

#include "CommandLine.h"
#include "platform/text/Files.h"
#include "store/JetFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

using namespace wortava::importmdb;

namespace {

// Bounds that hold however the tool is started; without --time-limit they follow the source's size
// (wortava::store::converterLimits).
constexpr unsigned kMaxSeconds = wortava::store::kConverterMaxSeconds;

int exitFor(wortava::jet::ReadFailure failure) {
    using wortava::jet::ReadFailure;
    switch (failure) {
    case ReadFailure::CannotOpen:
        return SourceUnreadable;
    case ReadFailure::NotAccess:
        return NotAccess;
    case ReadFailure::Damaged:
        return Damaged;
    case ReadFailure::MissingContent:
        return MissingContent;
    case ReadFailure::CannotWrite:
        return CannotWrite;
    case ReadFailure::Locked:
        return Locked;
    }
    return Damaged;
}

struct Call {
    QString source; // absolute
    QString target; // absolute
    bool force = false;
    bool quiet = false;
    bool verbose = false;
    unsigned seconds = 0; // 0: by the source's size
};

void describe(wortava::cli::CommandLine& cl) {
    cl.parser().setApplicationDescription(QStringLiteral(
        "Übernimmt die Tabellen grammatik, rechtschreibung und zeiten einer Access-Datei\n"
        "(Jet 3 / Jet 4) in eine neue Fragendatenbank (SQLite). Die Quelle bleibt unverändert."));
    cl.parser().addPositionalArgument(QStringLiteral("QUELLE.mdb"), QStringLiteral("Die Access-Datei."));
    cl.parser().addPositionalArgument(
        QStringLiteral("ZIEL"),
        QStringLiteral(
            "Die neue Fragendatenbank (ohne Angabe: QUELLE mit der Endung .sqlite im selben Ordner)."),
        QStringLiteral("[ZIEL]"));
    cl.setEpilogue(QStringLiteral(
        "Rückgabewerte: 0 umgewandelt, 1 falscher Aufruf, 2 Quelle nicht lesbar,\n"
        "  3 keine Access-Datei, 4 Quelle beschädigt, 5 Tabellen/Spalten fehlen oder nicht umwandelbar,\n"
        "  6 ZIEL vorhanden (ohne --force), 7 ZIEL nicht schreibbar,\n"
        "  8 Quelle verschlüsselt oder mit Kennwort geschützt,\n"
        "  9 abgebrochen: Zeitgrenze erreicht oder Ziel unplausibel groß (Quelle vermutlich beschädigt)."));
}

// The source must be an Access file that is readable, the target another file that does not exist
// (unless force). Ok, or the exit code after saying why.
int checkPaths(const QStringList& paths, Call* call) {
    call->source = QFileInfo(paths[0]).absoluteFilePath();
    const QFileInfo sourceInfo(call->source);
    if (!sourceInfo.isFile() || !sourceInfo.isReadable()) {
        say(userErr(), QStringLiteral("„%1“ gibt es nicht oder es ist nicht lesbar.").arg(paths[0]));
        return SourceUnreadable;
    }
    // A teacher may hand over the file that is already in use, or a converted copy of it.
    if (wortava::store::sniffStoreFile(call->source).format == wortava::store::StoreFormat::SQLite) {
        say(userErr(),
            QStringLiteral("„%1“ ist schon eine Wortava-Fragendatenbank und muss nicht umgewandelt "
                           "werden. Wortava liest sie, wenn sie als db1.mdb im Arbeitsordner liegt "
                           "(zum Beispiel /var/lib/wortava/db1.mdb).")
                .arg(paths[0]));
        return NotAccess;
    }
    call->target =
        QFileInfo(paths.size() == 2
                      ? paths[1]
                      : sourceInfo.dir().filePath(sourceInfo.completeBaseName() + QStringLiteral(".sqlite")))
            .absoluteFilePath();
    if (sameFile(call->source, call->target)) {
        say(userErr(), QStringLiteral("Quelle und Ziel sind dieselbe Datei; die Quelle bleibt unverändert."));
        return Usage;
    }
    if (!call->force && QFileInfo::exists(call->target)) {
        say(userErr(), QStringLiteral("„%1“ gibt es schon; mit --force wird es ersetzt.").arg(call->target));
        return TargetExists;
    }
    return Ok;
}

void report(const std::array<wortava::jet::TableSummary, 3>& summary, const QString& target) {
    for (const auto& table : summary) {
        QString line = QStringLiteral("%1: %2 Zeilen").arg(table.sourceName).arg(table.rows);
        if (table.newKeys)
            line +=
                QStringLiteral(", %1 davon mit neuem Schlüssel (fehlend oder doppelt)").arg(table.newKeys);
        if (!table.keyOrder)
            line += QStringLiteral(", gespeicherte Reihenfolge weicht von der Schlüsselfolge ab");
        if (!table.ignoredColumns.isEmpty())
            line +=
                QStringLiteral(", nicht übernommen: %1").arg(table.ignoredColumns.join(QStringLiteral(", ")));
        say(userOut(), line);
    }
    say(userOut(), QStringLiteral("geschrieben: %1").arg(target));
    say(userOut(),
        QStringLiteral("Nächster Schritt: Legen Sie die neue Datei als db1.mdb in den Arbeitsordner, "
                       "zum Beispiel: sudo install -m 0664 -g wortava %1 /var/lib/wortava/db1.mdb "
                       "(die alte db1.mdb vorher sichern).")
            .arg(target));
}

// Reads the source into a hidden file beside the target, syncs it and puts it in place.
int convert(const Call& call) {
    try {
        const wortava::jet::JetReader reader(call.source);
        QTemporaryFile temp(QFileInfo(call.target).absolutePath() + QStringLiteral("/.") +
                            QFileInfo(call.target).fileName() + QStringLiteral(".XXXXXX"));
        if (!temp.open()) {
            say(userErr(),
                QStringLiteral("Im Ordner von „%1“ kann nicht geschrieben werden.").arg(call.target));
            return CannotWrite;
        }
        temp.close();
        setPendingTarget(temp.fileName());
        // The temporary file is private; the result gets the usual mode of a new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(temp.fileName()).constData(), 0666 & ~mask);
        const auto summary = wortava::jet::importQuestionTables(reader, temp.fileName());
        if (!wortava::syncFile(temp.fileName())) {
            say(userErr(), QStringLiteral("„%1“ kann nicht gesichert werden.").arg(temp.fileName()));
            return CannotWrite;
        }
        const int installed = install(temp.fileName(), call.target, call.force);
        if (installed != Ok)
            return installed;
        temp.setAutoRemove(false); // the name is gone already: linked or renamed
        clearPendingTarget();
        if (!call.quiet)
            report(summary, call.target);
        return Ok;
    } catch (const wortava::jet::ReadError& e) {
        say(userErr(), e.message());
        return exitFor(e.failure());
    } catch (const std::bad_alloc&) {
        say(userErr(), QStringLiteral("Die Access-Datei ist beschädigt: Sie verlangt zu viel Speicher."));
        return Damaged;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    wortava::cli::CommandLine cl(
        QString::fromLatin1(kTool),
        QStringLiteral("[--force] [--quiet] [--verbose] [--time-limit SEKUNDEN] QUELLE.mdb [ZIEL]"), Usage);
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Ein vorhandenes ZIEL ersetzen."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Nur Fehler ausgeben."));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Auch die (englischen) Meldungen der Lesebibliothek ausgeben, höchstens 64 KiB."));
    const QCommandLineOption timeOption(
        QStringLiteral("time-limit"),
        QStringLiteral("Nach so vielen Sekunden abbrechen (Vorgabe 5 und 1 je MiB der Quelle, höchstens %1).")
            .arg(kMaxSeconds),
        QStringLiteral("SEKUNDEN"));
    QCommandLineParser& parser = cl.parser();
    parser.addOptions({forceOption, quietOption, verboseOption, timeOption});
    describe(cl);
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    Call call;
    call.force = parser.isSet(forceOption);
    call.quiet = parser.isSet(quietOption);
    call.verbose = parser.isSet(verboseOption);
    endWithParent();
    if (parser.isSet(timeOption)) {
        bool ok = false;
        call.seconds = parser.value(timeOption).toUInt(&ok);
        if (!ok || call.seconds == 0 || call.seconds > kMaxSeconds)
            return cl.usageError(
                QStringLiteral("--time-limit braucht eine ganze Zahl von 1 bis %1.").arg(kMaxSeconds));
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty() || paths.size() > 2)
        return cl.usageError(QStringLiteral("eine Quelle und höchstens ein Ziel werden gebraucht."));

    // The library converts text to this character set; a stray setting would garble every umlaut.
    ::setenv("MDB_ICONV", "UTF-8", 1);
    if (const int checked = checkPaths(paths, &call); checked != Ok)
        return checked;

    const wortava::store::ConverterLimits limits =
        wortava::store::converterLimits(wortava::store::storedBytes(call.source));
    if (call.seconds == 0)
        call.seconds = limits.seconds;
    separateLibraryOutput(call.verbose);
    applyLimits(call.seconds, limits, call.verbose);
    // A file's cached pages never outgrow the file; only a longer claim than the bound needs this.
    if (QFileInfo(call.source).size() > limits.addressSpace)
        dropSourceCacheMeanwhile(call.source);
    return convert(call);
}
