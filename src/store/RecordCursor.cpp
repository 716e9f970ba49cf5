#include "store/RecordCursor.h"

#include "store/StoreError.h"

#include <QObject>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>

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

} // namespace

// What the background connection has found out so far; guarded by `m`.
struct RecordCursor::KeyLoad {
    std::mutex m;
    std::condition_variable changed;
    std::optional<std::int32_t> count;
    std::int64_t first = 0;
    bool dense = false;             // the keys are first .. first + count - 1
    std::vector<std::int64_t> keys; // the keys read so far, in order, when not dense
    bool done = false;
    std::optional<QString> error;
    std::atomic<bool> cancelled{false};
    const Database* db = nullptr; // while open, so that a cancel can interrupt it
};

namespace {

constexpr int kBackgroundLoadPages = 256; // about 1 MB of table: below that, reading is quicker than a thread
constexpr std::size_t kKeyChunk = 16384;  // keys handed over at a time
// Lets the count read the table's pages without copying each one: a large table's count is then
// several times faster.
constexpr const char* kMapPages = "PRAGMA mmap_size = 2147418112";

QByteArray quotedTable(QuestionTable table) {
    return quoted(tableName(table).toLatin1().constData());
}

std::vector<std::int64_t> readKeys(const Database& db, QuestionTable table) {
    Statement all(db, ("SELECT rowid FROM " + quotedTable(table) + " ORDER BY rowid").constData());
    std::vector<std::int64_t> keys;
    while (all.step())
        keys.push_back(all.int64(0));
    keys.shrink_to_fit();
    return keys;
}

void readInBackground(const std::shared_ptr<RecordCursor::KeyLoad>& load, const QString& path,
                      QuestionTable table) {
    const auto publish = [&](auto&& change) {
        {
            const std::lock_guard lock(load->m);
            change();
        }
        load->changed.notify_all();
    };
    try {
        Database own(path, OpenMode::ReadOnly);
        // Withdrawn before the connection closes, however this ends, so a cancel never
        // interrupts a closed one.
        struct Announced {
            RecordCursor::KeyLoad& load;
            ~Announced() {
                const std::lock_guard lock(load.m);
                load.db = nullptr;
            }
        } announced{*load};
        {
            const std::lock_guard lock(load->m);
            if (load->cancelled)
                return;
            load->db = &own;
        }
        // A cancel interrupts a running statement; between statements the flag is looked at.
        own.stopWhen(&load->cancelled);
        const auto step = [&](Statement& statement) {
            if (load->cancelled)
                throw StoreError(QString());
            return statement.step();
        };
        const QByteArray name = quotedTable(table);
        own.exec(kMapPages);
        // One read transaction: the count, the ends and the keys describe the same table. It
        // changes nothing, so ending it by a rollback is all it needs.
        const Transaction snapshot(own);
        Statement count(own, ("SELECT count(*) FROM " + name).constData());
        Statement ends(own, ("SELECT min(rowid) FROM " + name).constData());
        Statement last(own, ("SELECT max(rowid) FROM " + name).constData());
        step(count);
        step(ends);
        step(last);
        const std::int64_t n = count.int64(0);
        const std::int64_t first = ends.int64(0);
        // Unsigned: keys may lie anywhere in the 64-bit range, negative ones included.
        const bool dense =
            n > 0 && static_cast<std::uint64_t>(last.int64(0)) - static_cast<std::uint64_t>(first) ==
                         static_cast<std::uint64_t>(n - 1);
        if (n > std::numeric_limits<std::int32_t>::max())
            throw StoreError(
                QStringLiteral("Die Tabelle enthält mehr Datensätze, als das Programm zählen kann."));
        publish([&] {
            load->count = static_cast<std::int32_t>(n);
            load->first = first;
            load->dense = dense;
            load->done = dense || n == 0;
            if (!load->done)
                load->keys.reserve(static_cast<std::size_t>(n));
        });
        if (dense || n == 0)
            return;
        Statement all(own, ("SELECT rowid FROM " + name + " ORDER BY rowid").constData());
        std::vector<std::int64_t> chunk;
        chunk.reserve(kKeyChunk);
        bool more = true;
        while (more) {
            more = all.step();
            if (more)
                chunk.push_back(all.int64(0));
            if (chunk.size() == kKeyChunk || !more) {
                publish([&] {
                    load->keys.insert(load->keys.end(), chunk.begin(), chunk.end());
                    // Rows added meanwhile by another program are not in the count.
                    load->done = !more || load->keys.size() >= static_cast<std::size_t>(n);
                });
                chunk.clear();
                const std::lock_guard lock(load->m);
                if (load->done)
                    break;
            }
        }
    } catch (const StoreError& e) {
        publish([&] {
            load->error = e.message();
            load->done = true;
        });
    }
}

} // namespace

RecordCursor::RecordCursor() = default;

RecordCursor::~RecordCursor() {
    cancelLoad();
}

OpenMode RecordCursor::mode() const {
    ensureOpen();
    return db_->mode();
}

void RecordCursor::ensureOpen() const {
    if (!db_)
        throw StoreError(QStringLiteral("Die Fragendatenbank ist nicht geöffnet."));
}

void RecordCursor::open(const QString& databasePath, OpenMode mode, QuestionTable table) {
    cancelLoad();
    selectRow_.reset();
    nextRow_.reset();
    previousRow_.reset();
    keys_.clear();
    firstKey_.reset();
    newPending_ = false;
    db_ = std::make_unique<Database>(databasePath, mode);
    path_ = databasePath;
    table_ = table;
    loadedTable_ = table;
    try {
        prepareStatements();
        loadKeys();
    } catch (...) {
        // A database without the table is not open: nothing half-loaded stays behind.
        cancelLoad();
        selectRow_.reset();
        nextRow_.reset();
        previousRow_.reset();
        db_.reset();
        throw;
    }
    goTo(isEmpty() ? kAfterLast : 0, firstKey_);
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
}

void RecordCursor::cancelLoad() {
    if (load_) {
        {
            const std::lock_guard lock(load_->m);
            load_->cancelled = true;
            if (load_->db)
                load_->db->interrupt();
        }
        if (loader_.joinable())
            loader_.join();
    }
    load_.reset();
}

void RecordCursor::loadKeys() {
    cancelLoad();
    keys_.clear();
    firstKey_.reset();
    Statement pages(*db_, "PRAGMA page_count");
    const bool large = pages.step() && pages.int64(0) > kBackgroundLoadPages;
    if (!large) {
        keys_ = readKeys(*db_, table_);
        if (!keys_.empty())
            firstKey_ = keys_.front();
        return;
    }
    Statement head(*db_,
                   ("SELECT rowid FROM " + quotedTable(table_) + " ORDER BY rowid LIMIT 1").constData());
    if (!head.step())
        return;
    firstKey_ = head.int64(0);
    load_ = std::make_shared<KeyLoad>();
    loader_ = std::thread(readInBackground, load_, path_, table_);
}

void RecordCursor::adoptLoad() const {
    // The load is over: its result becomes the cursor's own, and its thread ends.
    KeyLoad& load = *load_;
    if (loader_.joinable())
        loader_.join();
    std::optional<QString> error = load.error;
    if (error) {
        keys_.clear();
    } else if (load.dense) {
        keys_.resize(static_cast<std::size_t>(*load.count));
        for (std::size_t i = 0; i < keys_.size(); ++i)
            keys_[i] = load.first + static_cast<std::int64_t>(i);
    } else {
        keys_ = std::move(load.keys);
    }
    load_.reset();
    if (error)
        throw StoreError(*error);
}

std::int32_t RecordCursor::recordCount() const {
    if (!load_)
        return static_cast<std::int32_t>(keys_.size());
    std::unique_lock lock(load_->m);
    load_->changed.wait(lock, [&] { return load_->count || load_->error; });
    if (load_->error) {
        lock.unlock();
        adoptLoad();
    }
    return *load_->count;
}

std::optional<std::int64_t> RecordCursor::knownKey(std::int32_t index) const {
    if (!load_)
        return keys_[static_cast<std::size_t>(index)];
    const std::lock_guard lock(load_->m);
    if (load_->dense)
        return load_->first + index;
    if (static_cast<std::size_t>(index) < load_->keys.size())
        return load_->keys[static_cast<std::size_t>(index)];
    return std::nullopt;
}

std::int64_t RecordCursor::keyAt(std::int32_t index) const {
    if (load_ && index == 0 && firstKey_)
        return *firstKey_;
    if (!load_)
        return keys_[static_cast<std::size_t>(index)];
    std::unique_lock lock(load_->m);
    load_->changed.wait(lock, [&] {
        return load_->dense || load_->done || static_cast<std::size_t>(index) < load_->keys.size();
    });
    if (load_->error) {
        lock.unlock();
        adoptLoad();
    }
    if (load_->dense)
        return load_->first + index;
    if (static_cast<std::size_t>(index) < load_->keys.size())
        return load_->keys[static_cast<std::size_t>(index)];
    throw StoreError(noRecordText()); // the table shrank meanwhile
}

std::vector<std::int64_t>& RecordCursor::ownKeys() {
    if (load_) {
        {
            std::unique_lock lock(load_->m);
            load_->changed.wait(lock, [&] { return load_->done; });
        }
        adoptLoad();
    }
    return keys_;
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
    return load_ ? !firstKey_.has_value() : keys_.empty();
}

void RecordCursor::refresh() {
    ensureOpen();
    if (newPending_ || hasPendingChanges())
        commitPending();
    try {
        prepareStatements();
        loadKeys();
        loadedTable_ = table_;
        newPending_ = false;
        goTo(isEmpty() ? kAfterLast : 0, firstKey_);
    } catch (const StoreError&) {
        // The statement and the keys may now belong to different tables: stand on no record
        // until a refresh succeeds, so that nothing is read from or written to a wrong row.
        cancelLoad();
        keys_.clear();
        firstKey_.reset();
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
    // Paging never waits for a background load: the next row is one look-up away. (A deleted
    // record has made the cursor own all keys, so it never takes this way.)
    if (load_ && !currentDeleted_ && !knownKey(pos_ + 1) && currentKey_) {
        const std::optional<std::int64_t> next = neighbour(*currentKey_, true);
        goTo(next ? pos_ + 1 : kAfterLast, next);
        return;
    }
    // A deleted record's successor has moved up into its index.
    const std::int32_t next = pos_ + (currentDeleted_ ? 0 : 1);
    goTo(next < recordCount() ? next : kAfterLast);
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
    if (load_ && pos_ > 0 && !knownKey(pos_ - 1) && currentKey_) {
        const std::optional<std::int64_t> previous = neighbour(*currentKey_, false);
        goTo(previous ? pos_ - 1 : kBeforeFirst, previous);
        return;
    }
    goTo(pos_ == kAfterLast ? recordCount() - 1 : (pos_ > 0 ? pos_ - 1 : kBeforeFirst));
}

void RecordCursor::moveFirst() {
    ensureOpen();
    leaveCurrent();
    goTo(isEmpty() ? kAfterLast : 0);
}

void RecordCursor::moveLast() {
    ensureOpen();
    leaveCurrent();
    goTo(isEmpty() ? kAfterLast : recordCount() - 1);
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
        currentKey_ = index >= 0 ? std::optional(key ? *key : keyAt(index)) : std::nullopt;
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
    ownKeys().push_back(0);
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
    ownKeys();
    const auto index = static_cast<std::size_t>(pos_);
    if (newPending_ && index + 1 == keys_.size()) {
        // Never stored: dropping it is the whole deletion.
        newPending_ = false;
    } else {
        if (db_->mode() == OpenMode::ReadOnly)
            throw StoreError(db_->readOnlyText());
        if (beforeWrite_)
            beforeWrite_();
        const QByteArray sql =
            "DELETE FROM " + quoted(tableName(loadedTable_).toLatin1().constData()) + " WHERE rowid = ?";
        Statement del(*db_, sql.constData());
        del.bind(1, keys_[index]);
        del.step();
    }
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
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
        ownKeys().pop_back();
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
    if (beforeWrite_)
        beforeWrite_();
    if (newPending_) {
        const QByteArray sql =
            "INSERT INTO " + table + " (" + columnList().mid(2) + ") VALUES (?, ?, ?, ?, ?)";
        Statement insert(*db_, sql.constData());
        for (int i = 1; i < kColumnCount; ++i)
            insert.bind(i, values[static_cast<std::size_t>(i)]);
        insert.step();
        currentKey_ = db_->lastInsertId();
        ownKeys().back() = *currentKey_;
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
