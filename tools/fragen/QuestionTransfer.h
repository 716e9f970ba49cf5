// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Questions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace wortava::fragen {

enum class Encoding { Utf8, Windows1252 };
// "utf-8" / "utf8", "windows-1252" / "cp1252"; case-blind.
std::optional<Encoding> encodingFromName(const QString& name);

// The five columns a teacher sees, in the order of the header row; the key column stays inside
// the database.
inline constexpr std::array<int, 5> kVisibleColumns = {store::ColFrage, store::ColFalsch, store::ColRichtig,
                                                       store::ColSchwierigkeit, store::ColBild};

struct Row {
    std::array<std::optional<QString>, 5> values; // by kVisibleColumns; nullopt is NULL
    bool operator==(const Row&) const = default;
};

struct Problem {
    int line = 0;   // 0 when it concerns no line of the file
    int column = 0; // 1-based field of the line, 0 when it concerns no single field
    QString reason;
};

// A line break in a question or an answer would split its line in the results files and the overview.
bool hasLineBreak(const Row& row);

// NULL is written as an empty field, the empty text as "" so both come back as they were.
// Fails (nullopt, *problem set) when a text cannot be written in the encoding.
std::optional<QByteArray> encodeCsv(const QList<Row>& rows, Encoding encoding, Problem* problem);

// An unquoted empty field is NULL, a quoted one ("") the empty text. Columns may come in any
// order; "Schwierigkeitsgrad" and "Bild" may be missing (NULL). Empty lines are skipped and
// counted in *skipped (a line of bare separators is a row of NULLs). A field holding a line break is
// refused with its line and column. Fails on the first bad line; *warnings
// gets hints that do not fail. A file that is valid UTF-8 with letters beyond ASCII is refused as
// Windows-1252 (every umlaut would be stored as two wrong letters) unless evenIfUtf8 is set.
std::optional<QList<Row>> decodeCsv(const QByteArray& bytes, Encoding encoding, Problem* problem,
                                    QStringList* warnings = nullptr, int* skipped = nullptr,
                                    bool evenIfUtf8 = false);

// The same question for a teacher: question, both answers and picture equal (the difficulty aside),
// a NULL equal to the empty text as a spreadsheet makes them one.
bool sameQuestion(const Row& a, const Row& b);

enum class Duplicates { Skip, Keep };

struct WriteCounts {
    qsizetype added = 0;
    qsizetype inTable = 0;    // skipped: the table holds that question already
    qsizetype inFile = 0;     // skipped: an earlier row of the same rows is that question
    QList<qsizetype> skipped; // positions in the rows, ascending
};

// Throw store::StoreError. The database is never created.
QList<Row> readRows(const QString& databasePath, store::QuestionTable table);
// One transaction: all rows are stored, or none and the table stays as it was. With Skip, a row that
// is the same question as one in the table (after a replace: none) or an earlier row is left out.
WriteCounts writeRows(const QString& databasePath, store::QuestionTable table, const QList<Row>& rows,
                      bool replace, Duplicates duplicates = Duplicates::Keep);
// Removes every row of the table; returns how many there were.
qint64 clearTable(const QString& databasePath, store::QuestionTable table);
// Rows in the table, without changing anything.
qint64 countRows(const QString& databasePath, store::QuestionTable table);

} // namespace wortava::fragen
