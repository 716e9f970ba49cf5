// SPDX-License-Identifier: EUPL-1.2
#include "store/RecordCursor.h"

#include "store/StoreError.h"

#include <QObject>
#include <QVariant>

namespace wortava::store {

namespace {

QByteArray quoted(const char* name) {
    return QByteArray("\"") + name + '"';
}

QByteArray columnList() {
    QByteArray list;
    for (int i = 1; i < kColumnCount; ++i)
        list += ", " + quoted(kColumnNames[static_cast<std::size_t>(i)]);
    return list;
}

QString noRecordText() {
    return QStringLiteral("Es ist kein Datensatz ausgewählt.");
}

QByteArray quotedTable(QuestionTable table) {
    return quoted(tableName(table).toLatin1().constData());
}

} // namespace

RecordCursor::RecordCursor() = default;

RecordCursor::~RecordCursor() = default;

OpenMode RecordCursor::mode() const {
    ensureOpen();
    return db_->mode();
}

void RecordCursor::ensureOpen() const {
    if (!db_)
        throw StoreError(QStringLiteral("Die Fragendatenbank ist nicht geöffnet."));
}

void RecordCursor::open(const QString& databasePath, OpenMode mode, QuestionTable table) {
    keys_.clear();
    selectRow_.reset();
    nextRow_.reset();
    previousRow_.reset();
    lastRow_.reset();
    newPending_ = false;
    db_ = std::make_unique<Database>(databasePath, mode);
    path_ = databasePath;
    table_ = table;
    loadedTable_ = table;
    try {
        prepareStatements();
        keys_.load(*db_, path_, table_);
    } catch (...) {
        // A database without the table is not open: nothing half-loaded stays behind.
        keys_.cancel();
        selectRow_.reset();
        nextRow_.reset();
        previousRow_.reset();
        lastRow_.reset();
        db_.reset();
        throw;
    }
    goTo(isEmpty() ? kAfterLast : 0, keys_.first());
}

void RecordCursor::prepareStatements() {
    db_->requireColumns(tableName(table_), {kColumnNames.begin() + 1, kColumnNames.end()});
    // The key column may carry any name; the row id is what orders and finds a record.
    const QByteArray table = quotedTable(table_);
    selectRow_ = std::make_unique<Statement>(
        *db_, ("SELECT rowid" + columnList() + " FROM " + table + " WHERE rowid = ?").constData());
    nextRow_ = std::make_unique<Statement>(
        *db_, ("SELECT rowid FROM " + table + " WHERE rowid > ? ORDER BY rowid LIMIT 1").constData());
    previousRow_ = std::make_unique<Statement>(
        *db_, ("SELECT rowid FROM " + table + " WHERE rowid < ? ORDER BY rowid DESC LIMIT 1").constData());
    lastRow_ = std::make_unique<Statement>(*db_, ("SELECT max(rowid) FROM " + table).constData());
}

std::int32_t RecordCursor::recordCount() const {
    return keys_.count();
}

std::optional<std::int64_t> RecordCursor::neighbour(std::int64_t key, bool next) const {
    Statement& query = next ? *nextRow_ : *previousRow_;
    query.reset();
    query.bind(1, key);
    std::optional<std::int64_t> found;
    if (query.step())
        found = query.int64(0);
    query.reset();
    return found;
}

bool RecordCursor::isEmpty() const {
    return keys_.isEmpty();
}

void RecordCursor::refresh() {
    ensureOpen();
    if (newPending_ || hasPendingChanges())
        commitPending();
    try {
        prepareStatements();
        keys_.load(*db_, path_, table_);
        loadedTable_ = table_;
        newPending_ = false;
        goTo(isEmpty() ? kAfterLast : 0, keys_.first());
    } catch (const StoreError&) {
        // The statement and the keys may now belong to different tables: stand on no record
        // until a refresh succeeds, so that nothing is read from or written to a wrong row.
        keys_.clear();
        loadedTable_ = table_;
        newPending_ = false;
        pos_ = kAfterLast;
        currentKey_.reset();
        currentDeleted_ = false;
        current_.fill(std::nullopt);
        showBound();
        throw;
    }
}

bool RecordCursor::hasCurrent() const {
    return db_ && pos_ >= 0 && !currentDeleted_;
}

std::optional<QString> RecordCursor::fields(int column) const {
    if (!hasCurrent())
        throw StoreError(noRecordText());
    if (column < 0 || column >= kColumnCount)
        throw StoreError(QStringLiteral("Die Spalte %1 gibt es nicht.").arg(column));
    return current_[static_cast<std::size_t>(column)];
}

std::int32_t RecordCursor::absolutePosition() const {
    if (isEmpty())
        return kAfterLast;
    return pos_ >= 0 ? pos_ + 1 : pos_;
}

void RecordCursor::setAbsolutePosition(std::int32_t position) {
    ensureOpen();
    leaveCurrent();
    if (position < 1 || position > recordCount())
        throw StoreError(
            QStringLiteral("Die Position %1 liegt außerhalb von 1 bis %2.").arg(position).arg(recordCount()));
    goTo(position - 1);
}

void RecordCursor::moveNext() {
    ensureOpen();
    leaveCurrent();
    // Only a cursor already past the last record cannot go on; from a deleted record it can.
    if (!currentDeleted_ && absolutePosition() == kAfterLast)
        throw StoreError(noRecordText());
    if (pos_ == kBeforeFirst) {
        goTo(0);
        return;
    }
    // A deleted record's successor has moved up into its index.
    moveBy(pos_ + (currentDeleted_ ? 0 : 1), true);
}

void RecordCursor::movePrevious() {
    ensureOpen();
    leaveCurrent();
    if (pos_ == kBeforeFirst && !isEmpty())
        throw StoreError(noRecordText());
    if (isEmpty()) {
        goTo(kBeforeFirst);
        return;
    }
    if (pos_ == kAfterLast) {
        moveLast();
        return;
    }
    if (pos_ == 0) {
        goTo(kBeforeFirst);
        return;
    }
    moveBy(pos_ - 1, false);
}

void RecordCursor::moveBy(std::int32_t index, bool forward) {
    const std::optional<std::int32_t> n = keys_.countIfKnown();
    if (n && index >= *n) {
        goTo(kAfterLast);
        return;
    }
    if (const std::optional<std::int64_t> key = keys_.known(index)) {
        goTo(index, key);
        return;
    }
    // Paging never waits for a background load: the neighbouring row is one look-up away from the
    // row shown (or deleted).
    if (const std::optional<std::int64_t> from = currentDeleted_ ? deletedKey_ : currentKey_) {
        const std::optional<std::int64_t> key = neighbour(*from, forward);
        goTo(key ? index : (forward ? kAfterLast : kBeforeFirst), key);
        return;
    }
    goTo(index < recordCount() ? index : kAfterLast);
}

void RecordCursor::moveFirst() {
    ensureOpen();
    leaveCurrent();
    goTo(isEmpty() ? kAfterLast : 0);
}

void RecordCursor::moveLast() {
    ensureOpen();
    leaveCurrent();
    if (isEmpty()) {
        goTo(kAfterLast);
        return;
    }
    const std::int32_t last = recordCount() - 1;
    std::optional<std::int64_t> key = keys_.known(last);
    if (!key) {
        // The table's largest key, instead of waiting for the key list to get there.
        lastRow_->reset();
        if (lastRow_->step())
            key = lastRow_->int64(0);
        lastRow_->reset();
    }
    goTo(last, key);
}

void RecordCursor::leaveCurrent() {
    // Leaving a record stores what was typed into it; a refused write keeps the cursor where it is.
    // Done before the target is chosen: dropping a blank new record shortens the table.
    if (newPending_ || hasPendingChanges())
        commitPending();
}

void RecordCursor::goTo(std::int32_t index, std::optional<std::int64_t> key) {
    const std::int32_t previous = pos_;
    const std::optional<std::int64_t> previousKey = currentKey_;
    const bool previousDeleted = currentDeleted_;
    const auto previousValues = current_;
    try {
        currentKey_ = index >= 0 ? std::optional(key ? *key : keys_.at(index)) : std::nullopt;
        pos_ = index;
        currentDeleted_ = false;
        readCurrent();
    } catch (const StoreError&) {
        // A record that cannot be read is not entered: the boxes keep showing the one left.
        pos_ = previous;
        currentKey_ = previousKey;
        currentDeleted_ = previousDeleted;
        current_ = previousValues;
        throw;
    }
    showBound();
    notify();
}

void RecordCursor::readCurrent() {
    current_.fill(std::nullopt);
    if (pos_ < 0 || !currentKey_)
        return;
    selectRow_->reset();
    selectRow_->bind(1, *currentKey_);
    // A row deleted meanwhile by another instance reads as a record whose columns are null.
    if (selectRow_->step())
        for (int i = 0; i < kColumnCount; ++i)
            current_[static_cast<std::size_t>(i)] = selectRow_->text(i);
    selectRow_->reset();
}

void RecordCursor::showBound() {
    for (const Binding& b : bindings_) {
        if (!b.box)
            continue;
        showInBox(b.box, b.column);
    }
}

void RecordCursor::showInBox(QObject* box, int column) const {
    const auto& value = hasCurrent() ? current_[static_cast<std::size_t>(column)] : std::nullopt;
    box->setProperty("text", value.value_or(QString()));
    box->setProperty("modified", false);
    // Setting the text leaves the caret at its end, which scrolls a long text to its last words;
    // a box shows a record from its first characters.
    if (box->metaObject()->indexOfProperty("cursorPosition") >= 0)
        box->setProperty("cursorPosition", 0);
}

void RecordCursor::notify() {
    if (onMoved_)
        onMoved_();
}

void RecordCursor::addNew() {
    ensureOpen();
    if (db_->mode() == OpenMode::ReadOnly)
        throw StoreError(db_->readOnlyText());
    leaveCurrent();
    keys_.append(0);
    newPending_ = true;
    pos_ = recordCount() - 1;
    currentKey_.reset();
    currentDeleted_ = false;
    current_.fill(std::nullopt);
    showBound();
    notify();
}

void RecordCursor::deleteCurrent() {
    ensureOpen();
    if (!hasCurrent())
        throw StoreError(noRecordText());
    // Counted before the row goes: a count taken after it would already lack the row.
    const std::int32_t count = recordCount();
    if (newPending_ && pos_ + 1 == count) {
        // Never stored: dropping it is the whole deletion.
        newPending_ = false;
    } else {
        if (db_->mode() == OpenMode::ReadOnly)
            throw StoreError(db_->readOnlyText());
        const KeyLoader::WritePause pause(keys_);
        if (beforeWrite_)
            beforeWrite_();
        const QByteArray sql =
            "DELETE FROM " + quoted(tableName(loadedTable_).toLatin1().constData()) + " WHERE rowid = ?";
        Statement del(*db_, sql.constData());
        del.bind(1, *currentKey_);
        del.step();
        keys_.noteWritten(*currentKey_, true);
    }
    keys_.erase(pos_);
    deletedKey_ = currentKey_;
    currentKey_.reset();
    currentDeleted_ = true;
    current_.fill(std::nullopt);
}

void RecordCursor::bind(const QString& columnName, QObject* box) {
    const int column = columnIndex(columnName);
    if (column < 0)
        throw StoreError(QStringLiteral("Die Spalte „%1“ gibt es nicht.").arg(columnName));
    bindings_.push_back({column, box});
    if (db_)
        showInBox(box, column);
}

bool RecordCursor::isNewRecordBlank() const {
    if (!newPending_ || !hasCurrent())
        return false;
    for (const Binding& b : bindings_)
        if (b.box && !b.box->property("readOnly").toBool() && !b.box->property("text").toString().isEmpty())
            return false;
    return true;
}

bool RecordCursor::hasPendingChanges() const {
    if (!hasCurrent())
        return false;
    for (const Binding& b : bindings_)
        if (b.box && !b.box->property("readOnly").toBool() && b.box->property("modified").toBool())
            return true;
    return false;
}

void RecordCursor::commitPending() {
    ensureOpen();
    if (!hasCurrent() || (!newPending_ && !hasPendingChanges()))
        return;
    if (isNewRecordBlank()) {
        // Nothing was entered: the record is dropped as if deleted, and never reaches the quizzes.
        keys_.erase(pos_);
        newPending_ = false;
        currentDeleted_ = true;
        current_.fill(std::nullopt);
        for (const Binding& b : bindings_)
            if (b.box)
                b.box->setProperty("modified", false);
        return;
    }
    // Every column that a box edited; an empty box stores null, like a new record's untouched columns.
    std::array<std::optional<QString>, kColumnCount> values = current_;
    std::array<bool, kColumnCount> edited{};
    for (const Binding& b : bindings_) {
        if (!b.box || b.box->property("readOnly").toBool() || !b.box->property("modified").toBool())
            continue;
        const QString text = b.box->property("text").toString();
        values[static_cast<std::size_t>(b.column)] =
            text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        edited[static_cast<std::size_t>(b.column)] = true;
    }
    if (db_->mode() == OpenMode::ReadOnly)
        throw StoreError(db_->readOnlyText());
    const QByteArray table = quoted(tableName(loadedTable_).toLatin1().constData());
    const KeyLoader::WritePause pause(keys_);
    if (beforeWrite_)
        beforeWrite_();
    if (newPending_) {
        Statement insert(*db_, insertQuestionSql(loadedTable_).constData());
        for (int i = 1; i < kColumnCount; ++i)
            insert.bind(i, values[static_cast<std::size_t>(i)]);
        insert.step();
        currentKey_ = db_->lastInsertId();
        keys_.noteWritten(*currentKey_, false);
        keys_.setLastKey(*currentKey_);
        newPending_ = false;
    } else {
        QByteArray sets;
        for (int i = 1; i < kColumnCount; ++i)
            if (edited[static_cast<std::size_t>(i)])
                sets +=
                    (sets.isEmpty() ? "" : ", ") + quoted(kColumnNames[static_cast<std::size_t>(i)]) + " = ?";
        if (sets.isEmpty())
            return;
        Statement update(*db_, ("UPDATE " + table + " SET " + sets + " WHERE rowid = ?").constData());
        int index = 1;
        for (int i = 1; i < kColumnCount; ++i)
            if (edited[static_cast<std::size_t>(i)])
                update.bind(index++, values[static_cast<std::size_t>(i)]);
        update.bind(index, *currentKey_);
        update.step();
        if (db_->changeCount() == 0)
            throw StoreError(
                QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Programm gelöscht. "
                               "Die Änderung wurde nicht gespeichert."));
    }
    current_ = values;
    for (const Binding& b : bindings_)
        if (b.box)
            b.box->setProperty("modified", false);
}

} // namespace wortava::store
