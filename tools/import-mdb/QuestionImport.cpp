// SPDX-License-Identifier: EUPL-1.2
#include "QuestionImport.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <charconv>
#include <unordered_set>
#include <vector>

namespace wortava::jet {

using store::QuestionTable;

namespace {

constexpr std::array<QuestionTable, 3> kTables = {QuestionTable::Grammatik, QuestionTable::Rechtschreibung,
                                                  QuestionTable::Zeiten};

// Only a plain whole number survives as a key; "007", " 7" or "7.5" would not read back the same.
std::optional<std::int64_t> wholeNumber(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || std::to_string(value) != *text)
        return std::nullopt;
    return value;
}

std::optional<QString> toQString(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

std::array<TableSummary, 3> importQuestionTables(const JetReader& reader, const QString& storePath) {
    std::array<TableSummary, 3> summary;
    // All three tables are checked before anything is written.
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        const TableLayout layout = reader.layout(kTables[i]);
        summary[i].sourceName = layout.sourceName;
        summary[i].ignoredColumns = layout.ignoredColumns;
    }
    try {
        store::Database db(storePath, store::OpenMode::ReadWrite);
        // A fresh file that is renamed into place only when complete needs no journal.
        db.exec("PRAGMA journal_mode=OFF");
        db.exec("PRAGMA synchronous=OFF");
        db.exec(store::schemaSql().toUtf8().constData());
        // Should a row fail, the caller drops the temporary file whole: without a journal the
        // rollback cannot undo the rows already written.
        store::Transaction tx(db);
        for (std::size_t i = 0; i < kTables.size(); ++i) {
            store::Statement insert(db, store::insertQuestionSql(kTables[i], true).constData());
            std::unordered_set<std::int64_t> used;
            std::vector<JetRow> later;
            std::int64_t highest = 0;
            std::optional<std::int64_t> previous;
            auto put = [&](std::int64_t key, const JetRow& row) {
                insert.reset();
                insert.bind(1, key);
                for (int c = 0; c < 5; ++c)
                    insert.bind(c + 2, toQString(row.values[static_cast<std::size_t>(c)]));
                insert.step();
            };
            reader.readRows(kTables[i], [&](const JetRow& row) {
                ++summary[i].rows;
                const std::optional<std::int64_t> key = wholeNumber(row.key);
                if (!key || !used.insert(*key).second) {
                    later.push_back(row);
                    return;
                }
                if (previous && *key < *previous)
                    summary[i].keyOrder = false;
                previous = key;
                highest = std::max(highest, *key);
                put(*key, row);
            });
            for (const JetRow& row : later) {
                if (highest == INT64_MAX)
                    throw ReadError(ReadFailure::Damaged,
                                    QStringLiteral("Die Schlüsselwerte sind erschöpft."));
                put(++highest, row);
                ++summary[i].newKeys;
            }
        }
        tx.commit();
    } catch (const store::StoreError& e) {
        throw ReadError(ReadFailure::CannotWrite, e.message());
    }
    return summary;
}

} // namespace wortava::jet
