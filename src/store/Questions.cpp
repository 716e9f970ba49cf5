// SPDX-License-Identifier: EUPL-1.2
#include "store/Questions.h"

namespace wortava::store {

// Turns the question-table enum and the column array into the names and SQL text the store hands
// to SQLite. The reverse look-up, the schema and the INSERT all take table names from tableName,
// so a new enumerator needs a case there and a place in both loops over the tables. The schema
// spells its columns out and must be kept in step with kColumnNames by hand.
QString tableName(QuestionTable table) {
    switch (table) {
    case QuestionTable::Grammatik:
        return QStringLiteral("grammatik");
    case QuestionTable::Rechtschreibung:
        return QStringLiteral("rechtschreibung");
    case QuestionTable::Zeiten:
        return QStringLiteral("zeiten");
    }
    return {};
}

// The comparison is exact and case-sensitive: "zeiten" is found, "Zeiten" gives nullopt.
std::optional<QuestionTable> tableFromName(const QString& name) {
    for (QuestionTable t : {QuestionTable::Grammatik, QuestionTable::Rechtschreibung, QuestionTable::Zeiten})
        if (tableName(t) == name)
            return t;
    return std::nullopt;
}

QString noQuestionsText(QuestionTable table) {
    return QStringLiteral("In der Tabelle „%1“ der Fragendatenbank stehen keine Fragen. Im Datenbankeditor "
                          "können Sie welche anlegen.")
        .arg(tableName(table));
}

int columnIndex(const QString& name) {
    for (int i = 0; i < kColumnCount; ++i)
        if (name == QLatin1String(kColumnNames[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

QString schemaSql() {
    QString sql;
    // INTEGER PRIMARY KEY makes "ID" an alias of SQLite's rowid, so an INSERT that leaves it out
    // gets a key assigned.
    for (QuestionTable t : {QuestionTable::Grammatik, QuestionTable::Rechtschreibung, QuestionTable::Zeiten})
        sql += QStringLiteral("CREATE TABLE \"%1\" (\n"
                              "  \"ID\" INTEGER PRIMARY KEY,\n"
                              "  \"Frage\" TEXT,\n"
                              "  \"falsche Antwort\" TEXT,\n"
                              "  \"richtige Antwort\" TEXT,\n"
                              "  \"Schwierigkeitsgrad\" TEXT,\n"
                              "  \"Bild\" TEXT\n"
                              ");\n")
                   .arg(tableName(t));
    return sql;
}

QByteArray insertQuestionSql(QuestionTable table, bool withKey) {
    // The table name comes from the fixed set only; every value is bound.
    QByteArray columns;
    QByteArray values;
    // Without the key the loop runs from 1 to 5, so a column's bind index equals its Column value;
    // with the key every index is one higher.
    for (int c = withKey ? ColKey : ColFrage; c < kColumnCount; ++c) {
        columns +=
            QByteArray(columns.isEmpty() ? "\"" : ", \"") + kColumnNames[static_cast<std::size_t>(c)] + '"';
        values += values.isEmpty() ? "?" : ", ?";
    }
    return "INSERT INTO \"" + tableName(table).toUtf8() + "\" (" + columns + ") VALUES (" + values + ")";
}

} // namespace wortava::store
