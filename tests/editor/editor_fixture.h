// SPDX-License-Identifier: EUPL-1.2
#pragma once

// Question databases for the editor's tests, written and read back with plain SQL.

#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;

namespace editortest {

using Value = std::optional<QString>;

// The five visible columns, in column order: Frage, falsche Antwort, richtige Antwort,
// Schwierigkeitsgrad, Bild.
struct Row {
    std::int64_t id = 0; // 0: let the database choose
    std::array<Value, 5> columns;
    bool operator==(const Row&) const = default;
};

// A row whose columns all derive from `tag`, so a test can tell rows apart by any column.
Row tagged(std::int64_t id, const QString& tag);

// Writes db1.mdb into `folder` with the three tables; returns its path.
QString makeDatabase(const QString& folder, const std::vector<Row>& grammatik,
                     const std::vector<Row>& rechtschreibung = {}, const std::vector<Row>& zeiten = {});

// All rows of `table` in stored order.
std::vector<Row> readTable(const QString& path, const char* table);

// Runs one SQL text on its own connection; throws on failure.
void execSql(const QString& path, const char* sql);

QString integrityCheck(const QString& path);

// A second connection that holds an exclusive lock until it is destroyed, as another program
// in the middle of a long write would.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    void release();

private:
    ::sqlite3* db_ = nullptr;
};

} // namespace editortest
