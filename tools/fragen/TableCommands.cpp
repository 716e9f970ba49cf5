// SPDX-License-Identifier: EUPL-1.2
#include "TableCommands.h"

#include "Messages.h"
#include "QuestionTransfer.h"

#include "store/Backups.h"

#include <QDate>
#include <QDir>
#include <cstdio>
#include <unistd.h>

namespace wortava::fragen {

namespace {

// Asks on the terminal; true for "j" or "ja".
bool confirmedOnTerminal(const QString& question) {
    // The question goes to stderr, so it stays visible when stdout is redirected.
    std::fputs((question + QStringLiteral(" [j/N] ")).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    char answer[64] = {};
    // End of input counts as no.
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    // fgets keeps the line feed, which trimmed() removes before the comparison.
    const QString a = QString::fromLocal8Bit(answer).trimmed().toLower();
    return a == QLatin1String("j") || a == QLatin1String("ja");
}

} // namespace

int runClear(const QString& db, store::QuestionTable table, bool confirmed) {
    const QString name = store::tableName(table);
    // Counted first, so that the question can name the number and an empty table needs neither an
    // answer nor a backup.
    const qint64 there = countRows(db, table);
    if (there == 0) {
        out(QStringLiteral("Die Tabelle „%1“ ist schon leer.").arg(name));
        return 0;
    }
    if (!confirmed) {
        // A script cannot answer; it must say --ja itself.
        if (!::isatty(STDIN_FILENO)) {
            err(QStringLiteral("Fehler: leeren löscht alle %1 der Tabelle „%2“ und fragt vorher nach; ohne "
                               "Terminal zum Antworten braucht es --ja. Es wurde nichts geändert.")
                    .arg(questions(there), name));
            return kExitUsage;
        }
        if (!confirmedOnTerminal(
                QStringLiteral("Alle %1 der Tabelle „%2“ löschen?").arg(questions(there), name))) {
            out(QStringLiteral("Es wurde nichts geändert."));
            // A declined question is no success, so a caller can tell from the exit code that the
            // rows are still there.
            return kExitFailure;
        }
    }
    // Must come before the delete, or the copy would hold the emptied table.
    backUpFirst(db);
    // The message uses the number the delete reports, not the earlier count, which may have become
    // outdated while the question waited.
    const qint64 removed = clearTable(db, table);
    out(QStringLiteral("%1 aus „%2“ gelöscht; die Tabelle ist jetzt leer.").arg(questions(removed), name));
    return 0;
}

void backUpFirst(const QString& db) {
    // A copy already made today is passed over silently. An unavailable source is silent too:
    // runClear and runImport open the database before calling this, and that is where its absence
    // is reported.
    const store::BackupOutcome done = store::makeDailyBackup(db, QDate::currentDate());
    if (done.ok && !done.alreadyThere)
        out(QStringLiteral("Sicherung angelegt: „%1“.").arg(QDir::toNativeSeparators(done.path)));
    else if (!done.ok && !done.sourceUnavailable)
        err(QStringLiteral("Hinweis: %1 Die Fragen werden trotzdem geändert.").arg(done.error));
}

} // namespace wortava::fragen
