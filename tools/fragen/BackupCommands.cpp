// SPDX-License-Identifier: EUPL-1.2
#include "BackupCommands.h"

#include "store/Backups.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace wortava::fragen {

namespace {

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
}

QString rowsText(const store::RowCounts& r) {
    return QStringLiteral("grammatik %1, rechtschreibung %2, zeiten %3").arg(r[0]).arg(r[1]).arg(r[2]);
}

int list(const QString& database) {
    const QList<store::BackupEntry> all = store::listBackups(database);
    if (all.isEmpty()) {
        print(stdout, QStringLiteral("Keine Sicherungen in „%1“.")
                          .arg(QDir::toNativeSeparators(store::backupFolder(database))));
        return 0;
    }
    print(
        stdout,
        QStringLiteral("Sicherungen in „%1“:").arg(QDir::toNativeSeparators(store::backupFolder(database))));
    for (const store::BackupEntry& e : all) {
        QString why;
        const std::optional<store::RowCounts> rows = store::checkedRowCounts(e.path, &why);
        print(stdout, QStringLiteral("%1  %2%3  %4")
                          .arg(e.date.toString(QStringLiteral("dd.MM.yyyy")), QFileInfo(e.path).fileName(),
                               e.beforeRestore ? QStringLiteral(" (vor einer Wiederherstellung)") : QString(),
                               rows ? rowsText(*rows) : QStringLiteral("beschädigt: ") + why));
    }
    return 0;
}

} // namespace

std::optional<int> runBackupCommand(const QString& database, const QStringList& words,
                                    const std::function<int(const QString&)>& usage) {
    if (words.value(0) == QLatin1String("sicherungen")) {
        if (words.size() != 1)
            return usage(QStringLiteral("sicherungen braucht keine weitere Angabe."));
        return list(database);
    }
    if (words.value(0) != QLatin1String("wiederherstellen"))
        return std::nullopt;
    if (words.size() != 2)
        return usage(QStringLiteral("wiederherstellen braucht ein Datum (JJJJ-MM-TT) oder den Namen einer "
                                    "Sicherung."));
    if (!QFileInfo(database).isFile()) {
        print(stderr, QStringLiteral("Fehler: Die Fragendatenbank „%1“ wurde nicht gefunden.").arg(database));
        return 1;
    }
    const store::RestoreOutcome done = store::restoreBackup(database, words[1], QDateTime::currentDateTime());
    if (!done.ok) {
        print(stderr, QStringLiteral("Fehler: ") + done.error);
        return 1;
    }
    print(stdout, QStringLiteral("„%1“ wiederhergestellt und geprüft (%2). Der Stand davor liegt in „%3“%4.")
                      .arg(QDir::toNativeSeparators(done.restoredFrom), rowsText(done.rows),
                           QDir::toNativeSeparators(done.savedBefore),
                           done.damagedBefore ? QStringLiteral(" (er war beschädigt)") : QString()));
    return 0;
}

} // namespace wortava::fragen
