// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wortava::store {

enum class OpenMode { ReadOnly, ReadWrite };

// An open SQLite database. Never creates a file: a missing database is an error.
class Database {
public:
    Database(const QString& path, OpenMode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    OpenMode mode() const { return mode_; }
    void exec(const char* sql);
    // The row id the last successful INSERT on this connection gave its row.
    std::int64_t lastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE on this connection.
    std::int64_t changeCount() const;
    // While `*flag` is true, a running statement stops soon with an error; null ends the watch.
    // The flag must outlive the watch.
    void stopWhen(const std::atomic<bool>* flag);
    // Stops the running statement; the only member another thread may call, while the
    // connection is open.
    void interrupt() const;
    // Throws the damaged-table StoreError when the table or one of the columns is missing.
    void requireColumns(const QString& table, const std::vector<const char*>& columns) const;
    // German text for the last error, for a message box.
    QString errorText(int code) const;
    // The text of a write refused because the database is open read-only.
    QString readOnlyText() const;

private:
    friend class Statement;

    sqlite3* db_ = nullptr;
    OpenMode mode_;
    QString path_;
};

// A prepared statement; reset before each use. SQLite binds 1-based and reads columns 0-based.
class Statement {
public:
    Statement(const Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void reset();
    void bind(int index, std::int64_t value);
    void bind(int index, const std::optional<QString>& value);
    // true while a row is available; throws on errors.
    bool step();
    std::int64_t int64(int column) const;
    std::optional<QString> text(int column) const;
    int lastCode() const { return lastCode_; }

private:
    const Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    int lastCode_ = 0;
};

// Begins a transaction and rolls it back when it ends without commit(), so that an exception on
// the way leaves the database as it was.
class Transaction {
public:
    // Immediate takes the write lock at the start: a second writer is refused before anything is done.
    enum class Kind { Deferred, Immediate };

    explicit Transaction(Database& db, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws when the commit fails; the transaction is then rolled back at destruction.
    void commit();

private:
    Database& db_;
    bool committed_ = false;
};

} // namespace wortava::store
