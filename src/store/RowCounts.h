// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Database.h"
#include "store/Questions.h"

#include <cstdint>
#include <optional>

// A large table's count(*) reads every page. The database therefore keeps each question table's
// row count in a table of its own, "wortava_row_counts", with one AFTER INSERT and one AFTER DELETE
// trigger per question table, so that every SQLite client that changes the rows keeps it right.
// Plain SQL objects: any SQLite tool and older versions of this program read and write the file as
// before.
namespace wortava::store::rowcounts {

// The count the database keeps for `table`, or nullopt when the counts table, its row or one of the
// two triggers is missing or altered (a tool recreated the table, an older file): then only
// count(*) is right.
std::optional<std::int64_t> kept(const Database& db, QuestionTable table);

// Creates the counts table and the triggers where they are missing or altered, counts the rows and
// stores the count, which it returns. Call inside an immediate transaction on a writable connection.
std::int64_t install(Database& db, QuestionTable table);

// The count as stored, whether or not the triggers are in place; nullopt without a row.
std::optional<std::int64_t> stored(const Database& db, QuestionTable table);

} // namespace wortava::store::rowcounts
