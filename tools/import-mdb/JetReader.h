// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/text/Error.h"
#include "store/Questions.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wortava::jet {

// Why reading failed; the converter turns each into its own exit code.
enum class ReadFailure { CannotOpen, NotAccess, Damaged, MissingContent, CannotWrite, Locked };

class ReadError : public Error {
public:
    ReadError(ReadFailure failure, const QString& message)
        : Error(message)
        , failure_(failure) {}
    ReadFailure failure() const { return failure_; }

private:
    ReadFailure failure_;
};

// One question row as stored: the key as found (it may be missing or not a whole number) and the five
// text columns in UTF-8, NULL kept apart from "".
struct JetRow {
    std::optional<std::string> key;
    std::array<std::optional<std::string>, 5> values; // Frage .. Bild
};

struct TableLayout {
    QString sourceName;              // the table's name in the file (letter case as found)
    int keyColumn = -1;              // column number in the file, -1 when there is none
    std::array<int, 5> valueColumns; // Frage .. Bild
    QStringList ignoredColumns;      // columns beyond the six, left in the original file
};

// Reads the three question tables of a Jet 3 / Jet 4 (or ACE) file through libmdb.
// Runs on untrusted files: callers run it in a child process with limits.
class JetReader {
public:
    explicit JetReader(const QString& path);
    ~JetReader();
    JetReader(const JetReader&) = delete;
    JetReader& operator=(const JetReader&) = delete;

    // Finds the table and its columns without regard to letter case; throws MissingContent.
    TableLayout layout(store::QuestionTable table) const;
    // Calls sink for every row in the table's stored order.
    void readRows(store::QuestionTable table, const std::function<void(const JetRow&)>& sink) const;
    // Every column of any table as text (NULL for kinds that have no text form), for checking the reader.
    std::vector<std::vector<std::optional<std::string>>> readTable(const QString& name,
                                                                   QStringList* columnNames = nullptr) const;

    struct Handle;

private:
    std::unique_ptr<Handle> handle_;
};

} // namespace wortava::jet
