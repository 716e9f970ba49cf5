// SPDX-License-Identifier: EUPL-1.2
#include "store/RowCounts.h"

namespace wortava::store::rowcounts {

namespace {

// Keeps a row count per question table inside the database and decides whether that count still
// holds. install puts the counts table, the triggers and a fresh count in place; kept compares the
// triggers with the text triggerSql builds and only then lets stored read the number. Because both
// use triggerSql, a change to its wording makes triggers already in a file count as altered until
// install runs again.
constexpr const char* kCountsTable = "wortava_row_counts";

QByteArray name(QuestionTable table) {
    return tableName(table).toLatin1();
}

QByteArray triggerName(QuestionTable table, const char* event) {
    return "wortava_count_" + name(table) + '_' + event;
}

// Written as SQLite stores it in sqlite_schema, so that a comparison finds an altered trigger.
QByteArray triggerSql(QuestionTable table, bool insert) {
    const QByteArray t = name(table);
    // SQLite runs a trigger once per row, so deleting 20 rows at once subtracts 20.
    return "CREATE TRIGGER \"" + triggerName(table, insert ? "insert" : "delete") + "\" AFTER " +
           (insert ? "INSERT" : "DELETE") + " ON \"" + t + "\" BEGIN UPDATE \"" + kCountsTable +
           "\" SET \"row_count\" = \"row_count\" " + (insert ? '+' : '-') + " 1 WHERE \"table_name\" = '" +
           t + "'; END";
}

bool hasObject(const Database& db, const char* type, const QByteArray& objectName,
               const QByteArray* sql = nullptr) {
    Statement find(db, "SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?");
    find.bind(1, std::optional<QString>(QString::fromLatin1(type)));
    find.bind(2, std::optional<QString>(QString::fromLatin1(objectName)));
    if (!find.step())
        return false;
    return !sql || find.text(0) == QString::fromLatin1(*sql);
}

} // namespace

std::optional<std::int64_t> stored(const Database& db, QuestionTable table) {
    // Asked first because SQLite cannot prepare the SELECT below when the table does not exist.
    if (!hasObject(db, "table", kCountsTable))
        return std::nullopt;
    // A column type in SQLite is only an affinity, so the column could hold text; such a value is
    // treated as no count.
    Statement read(db, "SELECT \"row_count\" FROM \"wortava_row_counts\" WHERE \"table_name\" = ? AND "
                       "typeof(\"row_count\") = 'integer'");
    read.bind(1, std::optional<QString>(tableName(table)));
    if (!read.step())
        return std::nullopt;
    return read.int64(0);
}

std::optional<std::int64_t> kept(const Database& db, QuestionTable table) {
    for (const bool insert : {true, false}) {
        const QByteArray sql = triggerSql(table, insert);
        if (!hasObject(db, "trigger", triggerName(table, insert ? "insert" : "delete"), &sql))
            return std::nullopt;
    }
    return stored(db, table);
}

std::int64_t install(Database& db, QuestionTable table) {
    db.exec("CREATE TABLE IF NOT EXISTS \"wortava_row_counts\" (\"table_name\" TEXT PRIMARY KEY, "
            "\"row_count\" INTEGER NOT NULL)");
    for (const bool insert : {true, false}) {
        const QByteArray trigger = triggerName(table, insert ? "insert" : "delete");
        const QByteArray sql = triggerSql(table, insert);
        if (hasObject(db, "trigger", trigger, &sql))
            continue;
        // CREATE TRIGGER fails on a name already in use, so an altered trigger has to go first.
        db.exec(("DROP TRIGGER IF EXISTS \"" + trigger + '"').constData());
        db.exec(sql.constData());
    }
    // Counted afresh even when both triggers were intact, since the stored number may have drifted
    // while one was missing.
    Statement count(db, ("SELECT count(*) FROM \"" + name(table) + '"').constData());
    count.step();
    const std::int64_t rows = count.int64(0);
    Statement put(db, "INSERT OR REPLACE INTO \"wortava_row_counts\" (\"table_name\", \"row_count\") "
                      "VALUES (?, ?)");
    put.bind(1, std::optional<QString>(tableName(table)));
    put.bind(2, rows);
    put.step();
    return rows;
}

} // namespace wortava::store::rowcounts
