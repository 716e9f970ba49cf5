#pragma once

// The benchmarks' question database: a grammar table of a million rows in `folder`/db1.mdb.

#include "store/Database.h"
#include "store/Questions.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <optional>

namespace benchsupport {

inline constexpr int kMillionRows = 1'000'000;

inline QString makeMillionRowDatabase(const QString& folder) {
    using namespace wortava::store;
    const QString path = QDir(folder).filePath(QStringLiteral("db1.mdb"));
    QFile create(path);
    create.open(QIODevice::WriteOnly);
    create.close();
    Database db(path, OpenMode::ReadWrite);
    db.exec(schemaSql().toUtf8().constData());
    db.exec("BEGIN");
    Statement insert(db, "INSERT INTO \"grammatik\" (\"Frage\", \"falsche Antwort\", \"richtige Antwort\", "
                         "\"Schwierigkeitsgrad\", \"Bild\") VALUES (?, 'der', 'die', 'leicht', NULL)");
    for (int i = 0; i < kMillionRows; ++i) {
        insert.reset();
        insert.bind(1, std::optional<QString>(QStringLiteral("Welcher Artikel passt zu Frage %1?").arg(i)));
        insert.step();
    }
    db.exec("COMMIT");
    return path;
}

} // namespace benchsupport
