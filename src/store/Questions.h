// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace wortava::store {

// The only tables the program touches; no other name ever reaches an SQL text.
enum class QuestionTable { Grammatik, Rechtschreibung, Zeiten };

QString tableName(QuestionTable table);
// For the teacher: the table holds no questions, and where to add some.
QString noQuestionsText(QuestionTable table);
std::optional<QuestionTable> tableFromName(const QString& name);

// Column positions of a question row, as the screens read them.
enum Column : int {
    ColKey = 0,
    ColFrage = 1,
    ColFalsch = 2,
    ColRichtig = 3,
    ColSchwierigkeit = 4,
    ColBild = 5
};
inline constexpr int kColumnCount = 6;
inline constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "ID", "Frage", "falsche Antwort", "richtige Antwort", "Schwierigkeitsgrad", "Bild"};

// -1 when the name is not one of the six columns.
int columnIndex(const QString& name);

inline constexpr const char* kDatabaseFileName = "db1.mdb";

// The schema a new question database gets (the demo data and the converters use it).
QString schemaSql();

// The one INSERT of a question row: "Frage" to "Bild" bound as 1 to 5, or with "ID" first as 1 when
// withKey (a converter keeping the old file's keys).
QByteArray insertQuestionSql(QuestionTable table, bool withKey = false);

} // namespace wortava::store
