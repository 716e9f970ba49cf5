// SPDX-License-Identifier: EUPL-1.2
#pragma once

// The benchmarks' question databases: a grammar table of a given size in `folder`/db1.mdb.
// Large ones take seconds to build, so they are kept under the build folder and reused.

#include "store/Database.h"
#include "store/Questions.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace benchsupport {

inline constexpr int kMillionRows = 1'000'000;

enum class Rows {
    Normal, // a question of about 35 characters and three short answers
    Short,  // a few characters per column: many rows to a page
    Gaps,   // normal rows, every seventh deleted: the keys are not consecutive
};

inline const char* rowsName(Rows rows) {
    return rows == Rows::Short ? "short" : rows == Rows::Gaps ? "gaps" : "normal";
}

// Builds the table in one statement; SQLite's own loop is many times faster than binding rows.
inline void fillGrammar(const QString& path, int rows, Rows kind) {
    using namespace wortava::store;
    QFile create(path);
    create.open(QIODevice::WriteOnly);
    create.close();
    Database db(path, OpenMode::ReadWrite);
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA synchronous = OFF");
    db.exec(schemaSql().toUtf8().constData());
    const QByteArray values = kind == Rows::Short
                                  ? "SELECT 'F' || i, 'a', 'b', NULL, NULL FROM c"
                                  : "SELECT 'Welcher Artikel passt zu Frage ' || i || '?', 'der', 'die', "
                                    "'leicht', NULL FROM c";
    const QByteArray sql =
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
        QByteArray::number(rows) +
        ") INSERT INTO \"grammatik\" (\"Frage\", \"falsche Antwort\", \"richtige Antwort\", "
        "\"Schwierigkeitsgrad\", \"Bild\") " +
        values;
    db.exec(sql.constData());
    if (kind == Rows::Gaps)
        db.exec("DELETE FROM \"grammatik\" WHERE rowid % 7 = 0");
}

inline QString makeMillionRowDatabase(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("db1.mdb"));
    fillGrammar(path, kMillionRows, Rows::Normal);
    return path;
}

// The folder holding db1.mdb with `rows` rows of that kind, built on first use in `cacheRoot`.
inline QString cachedDatabaseFolder(const QString& cacheRoot, int rows, Rows kind) {
    // The version part changes whenever the contents above change.
    const QString folder =
        QDir(cacheRoot).filePath(QStringLiteral("v1-%1-%2").arg(rows).arg(QLatin1String(rowsName(kind))));
    const QString path = QDir(folder).filePath(QStringLiteral("db1.mdb"));
    const QString done = path + QStringLiteral(".complete");
    if (QFile::exists(done))
        return folder;
    QDir().mkpath(folder);
    QFile::remove(path);
    fillGrammar(path, rows, kind);
    QFile mark(done);
    mark.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace benchsupport
