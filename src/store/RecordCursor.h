// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Database.h"
#include "store/KeyLoader.h"
#include "store/Questions.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace wortava::store {

// The current record of one question table. Opening keeps only the row keys in memory; a
// record's columns are read when it becomes current, so moves cost one indexed look-up.
class RecordCursor {
public:
    static constexpr std::int32_t kBeforeFirst = -2;
    static constexpr std::int32_t kAfterLast = -3;

    RecordCursor();
    ~RecordCursor();
    RecordCursor(const RecordCursor&) = delete;
    RecordCursor& operator=(const RecordCursor&) = delete;

    // Runs synchronously after every change of the current record, nested when it moves the
    // cursor itself. Exceptions thrown by it reach the operation that moved the cursor.
    void setMoveHandler(std::function<void()> handler) { onMoved_ = std::move(handler); }

    // Opens all rows of `table` in stored order; the first record becomes current.
    void open(const QString& databasePath, OpenMode mode, QuestionTable table);
    bool isOpen() const { return db_ != nullptr; }
    OpenMode mode() const;

    QuestionTable recordSource() const { return table_; }
    void setRecordSource(QuestionTable table) { table_ = table; }
    // Stores what is pending, then reloads the named table at its first record.
    void refresh();

    // Column i of the current record as text, or null. Throws when no record is current.
    std::optional<QString> fields(int column) const;
    bool hasCurrent() const;

    // 1-based; kBeforeFirst / kAfterLast off the ends (an empty table reports kAfterLast).
    std::int32_t absolutePosition() const;
    // Throws for a position outside 1..recordCount().
    void setAbsolutePosition(std::int32_t position);
    // Waits for a large table's row count, which a background connection reads at open.
    std::int32_t recordCount() const;
    // Answers without waiting for a background key load, unlike recordCount().
    bool isEmpty() const;
    // Waits until a large table's background work is over (the kept row count checked against the
    // table, the keys read): for tests and benchmarks.
    void waitForBackground() { keys_.waitForBackground(); }

    // After deleteCurrent(), moveNext() goes to the record that followed the deleted one and
    // movePrevious() to the one before it.
    void moveNext();
    void movePrevious();
    void moveFirst();
    void moveLast();

    // Appends an empty record and makes it current; it is stored at the next move, unless every
    // bound box is still empty then: such a record is dropped, as if deleted.
    void addNew();
    bool isNewRecordPending() const { return newPending_; }
    bool isNewRecordBlank() const;
    // Removes the current record from the table at once; no record is current until the next move.
    void deleteCurrent();

    // Binds a text box (any QObject with the properties "text", "modified" and "readOnly", as a
    // QLineEdit has) to a column by name: it shows that column and, when it is not read-only and
    // was edited, its text is written to the record at the next move.
    void bind(const QString& columnName, QObject* box);
    // Writes edits and a pending new record now (a blank one is dropped). On failure throws,
    // keeping the edits pending.
    void commitPending();
    bool hasPendingChanges() const;
    // Runs before each INSERT, UPDATE or DELETE this cursor sends; it must not throw.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }

private:
    // The next or previous row after `key` by a single indexed look-up.
    std::optional<std::int64_t> neighbour(std::int64_t key, bool next) const;
    // Goes to `index`, the record after (forward) or before the current one.
    void moveBy(std::int32_t index, bool forward);
    void leaveCurrent();
    // 0-based index, or one of the off-end markers; `key` is the row at that index when known.
    void goTo(std::int32_t index, std::optional<std::int64_t> key = std::nullopt);
    void readCurrent();
    void showBound();
    void showInBox(QObject* box, int column) const;
    void notify();
    void ensureOpen() const;
    void prepareStatements();

    struct Binding {
        int column;
        QPointer<QObject> box;
    };

    std::unique_ptr<Database> db_;
    std::unique_ptr<Statement> selectRow_;
    std::unique_ptr<Statement> nextRow_;
    std::unique_ptr<Statement> previousRow_;
    std::unique_ptr<Statement> lastRow_;
    QuestionTable table_ = QuestionTable::Grammatik;
    // The table that keys_ belong to; writes go there even after setRecordSource names another.
    QuestionTable loadedTable_ = QuestionTable::Grammatik;
    QString path_;
    KeyLoader keys_;
    std::int32_t pos_ = kAfterLast; // 0-based index, or an off-end marker
    std::optional<std::int64_t> currentKey_;
    std::optional<std::int64_t> deletedKey_; // the current record's, once deleted
    bool currentDeleted_ = false;
    bool newPending_ = false;
    std::array<std::optional<QString>, kColumnCount> current_;
    std::vector<Binding> bindings_;
    std::function<void()> onMoved_;
    std::function<void()> beforeWrite_;
};

} // namespace wortava::store
