// SPDX-License-Identifier: EUPL-1.2
#include "store/KeyLoader.h"

#include "store/RowCounts.h"
#include "store/StoreError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

namespace wortava::store {

// The table as read: by the foreground at once, or by the background connection so far; guarded
// by `m`.
struct KeyLoader::Shared {
    std::mutex m;
    std::condition_variable changed;
    std::optional<std::int32_t> count;
    std::int64_t first = 0;
    bool dense = false;             // the keys are first .. first + count - 1
    std::vector<std::int64_t> keys; // the keys read so far, in order, when not dense
    bool done = false;              // every key is known
    std::optional<QString> error;
    bool cancelled = false;
    int pauses = 0;                // writes of the foreground under way: no lock is held meanwhile
    unsigned pausesBegun = 0;      // tells an interruption by a pause from a failure
    std::atomic<bool> stop{false}; // cancelled or paused: the running statement ends soon
    const Database* db = nullptr;  // while open, so that a cancel or a pause can interrupt it

    // Rows this cursor deleted or added while the key scan paused for it: the scan sees the table
    // after the write, the list must stay the table as counted.
    std::vector<std::int64_t> ownDeleted, ownAdded; // ascending

    void takeChunk(const std::vector<std::int64_t>& chunk, bool last) {
        auto deleted = keys.empty() ? ownDeleted.begin()
                                    : std::upper_bound(ownDeleted.begin(), ownDeleted.end(), keys.back());
        for (const std::int64_t key : chunk) {
            // A chunk read before the delete holds the row itself.
            for (; deleted != ownDeleted.end() && *deleted <= key; ++deleted)
                if (*deleted < key)
                    keys.push_back(*deleted);
            if (!std::binary_search(ownAdded.begin(), ownAdded.end(), key))
                keys.push_back(key);
        }
        if (last)
            keys.insert(keys.end(), deleted, ownDeleted.end());
    }

    std::optional<std::int64_t> keyAt(std::int32_t index) const {
        if (dense)
            return first + index;
        if (static_cast<std::size_t>(index) < keys.size())
            return keys[static_cast<std::size_t>(index)];
        return std::nullopt;
    }
};

namespace {

constexpr int kBackgroundLoadPages = 256; // about 1 MB of table: below that, reading is quicker than a thread
constexpr std::size_t kKeyChunk = 16384;  // keys handed over at a time
// Lets the count read the table's pages without copying each one: a large table's count is then
// several times faster.
constexpr const char* kMapPages = "PRAGMA mmap_size = 2147418112";

std::function<void()>& beforeKeyScan() {
    static std::function<void()> hook;
    return hook;
}

QByteArray quotedTable(QuestionTable table) {
    return "\"" + tableName(table).toLatin1() + '"';
}

QString noRecordText() {
    return QStringLiteral("Es ist kein Datensatz ausgewählt.");
}

std::vector<std::int64_t> readKeys(const Database& db, QuestionTable table) {
    Statement all(db, ("SELECT rowid FROM " + quotedTable(table) + " ORDER BY rowid").constData());
    std::vector<std::int64_t> keys;
    while (all.step())
        keys.push_back(all.int64(0));
    keys.shrink_to_fit();
    return keys;
}

std::int64_t singleInt(const Database& db, const QByteArray& sql) {
    Statement query(db, sql.constData());
    query.step();
    return query.int64(0);
}

// Unsigned: keys may lie anywhere in the 64-bit range, negative ones included.
bool isDense(std::int64_t n, std::int64_t first, std::int64_t last) {
    return n > 0 && static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) ==
                        static_cast<std::uint64_t>(n - 1);
}

// Connections the background opens; announced so that a cancel can interrupt the running one.
class Announced {
public:
    Announced(KeyLoader::Shared& load, Database& db)
        : load_(load) {
        const std::lock_guard lock(load_.m);
        if (load_.cancelled)
            throw StoreError(QString());
        load_.db = &db;
        db.stopWhen(&load_.stop);
    }
    // Withdrawn before the connection closes, so a cancel never interrupts a closed one.
    ~Announced() {
        const std::lock_guard lock(load_.m);
        load_.db = nullptr;
    }
    Announced(const Announced&) = delete;
    Announced& operator=(const Announced&) = delete;

private:
    KeyLoader::Shared& load_;
};

// Runs `step` again after it was interrupted by a write of the foreground, once that is over; a
// failure of its own or a cancel goes on to the caller. A step holds its locks only while it runs.
template <typename Step> void retryAfterPauses(KeyLoader::Shared& load, Step&& step) {
    for (;;) {
        unsigned begun = 0;
        {
            std::unique_lock lock(load.m);
            load.changed.wait(lock, [&] { return load.pauses == 0 || load.cancelled; });
            if (load.cancelled)
                throw StoreError(QString());
            begun = load.pausesBegun;
        }
        try {
            step();
            return;
        } catch (const StoreError&) {
            const std::lock_guard lock(load.m);
            if (load.cancelled || load.pausesBegun == begun)
                throw;
        }
    }
}

// Puts the counts table and the triggers in place and stores the count. Fails quietly where the
// file or its folder is read-only or another program holds the write lock: the count is then
// read from the table, as in any older file.
void installCounts(KeyLoader::Shared& load, const QString& path, QuestionTable table) {
    try {
        Database writer(path, OpenMode::ReadWrite);
        const Announced announced(load, writer);
        retryAfterPauses(load, [&] {
            Transaction transaction(writer, Transaction::Kind::Immediate);
            rowcounts::install(writer, table);
            transaction.commit();
        });
    } catch (const StoreError&) {
    }
}

// `installed`: the triggers keep a count, to be checked against count(*) and repaired; `taken`: the
// foreground uses that count already.
void readInBackground(const std::shared_ptr<KeyLoader::Shared>& load, const QString& path,
                      QuestionTable table, bool installed, bool taken) {
    const auto publish = [&](auto&& change) {
        {
            const std::lock_guard lock(load->m);
            change();
        }
        load->changed.notify_all();
    };
    try {
        if (!installed)
            installCounts(*load, path, table);
        Database own(path, OpenMode::ReadOnly);
        const Announced announced(*load, own);
        const auto step = [&](Statement& statement) {
            if (load->stop)
                throw StoreError(QString());
            return statement.step();
        };
        const QByteArray name = quotedTable(table);
        own.exec(kMapPages);
        std::int64_t n = 0;
        bool dense = false;
        bool wrong = false;
        retryAfterPauses(*load, [&] {
            // One read transaction: the count, the ends and the count kept describe the same table.
            // It changes nothing, so ending it by a rollback is all it needs.
            const Transaction snapshot(own);
            Statement count(own, ("SELECT count(*) FROM " + name).constData());
            step(count);
            n = count.int64(0);
            const std::int64_t first = singleInt(own, "SELECT min(rowid) FROM " + name);
            dense = isDense(n, first, singleInt(own, "SELECT max(rowid) FROM " + name));
            if (n > std::numeric_limits<std::int32_t>::max())
                throw StoreError(
                    QStringLiteral("Die Tabelle enthält mehr Datensätze, als das Programm zählen kann."));
            wrong = installed && rowcounts::stored(own, table) != n;
            // With a kept count that was right, the foreground already has all of this.
            if (!taken || wrong)
                publish([&] {
                    load->count = static_cast<std::int32_t>(n);
                    load->first = first;
                    load->dense = dense;
                    load->done = dense || n == 0;
                    if (!load->done && load->keys.capacity() == 0)
                        load->keys.reserve(static_cast<std::size_t>(n));
                });
            else
                publish([&] { dense = load->dense; });
        });
        // A tool changed rows with the triggers dropped, or the count itself: it is stored anew.
        if (wrong)
            installCounts(*load, path, table);
        if (dense || n == 0)
            return;
        if (beforeKeyScan())
            beforeKeyScan()();
        bool more = true;
        while (more)
            retryAfterPauses(*load, [&] {
                // After a pause the keys go on after the last one read, in a new read transaction.
                std::optional<std::int64_t> after;
                {
                    const std::lock_guard lock(load->m);
                    if (!load->keys.empty())
                        after = load->keys.back();
                }
                const Transaction snapshot(own);
                Statement all(
                    own, ("SELECT rowid FROM " + name + (after ? " WHERE rowid > ?" : "") + " ORDER BY rowid")
                             .constData());
                if (after)
                    all.bind(1, *after);
                std::vector<std::int64_t> chunk;
                chunk.reserve(kKeyChunk);
                while (more) {
                    more = step(all);
                    if (more)
                        chunk.push_back(all.int64(0));
                    if (chunk.size() == kKeyChunk || !more) {
                        publish([&] {
                            load->takeChunk(chunk, !more);
                            // Rows added meanwhile by another program are not in the count.
                            load->done = !more || load->keys.size() >= static_cast<std::size_t>(*load->count);
                            more = !load->done;
                        });
                        chunk.clear();
                    }
                }
            });
    } catch (const StoreError& e) {
        publish([&] {
            load->error = e.message();
            load->done = true;
        });
    }
}

} // namespace

KeyLoader::KeyLoader() = default;

KeyLoader::~KeyLoader() {
    cancel();
}

void KeyLoader::load(const Database& db, const QString& path, QuestionTable table) {
    clear();
    auto read = std::make_shared<Shared>();
    Statement pages(db, "PRAGMA page_count");
    const bool large = pages.step() && pages.int64(0) > kBackgroundLoadPages;
    if (!large) {
        read->keys = readKeys(db, table);
        read->count = static_cast<std::int32_t>(read->keys.size());
        read->done = true;
        if (!read->keys.empty())
            first_ = read->keys.front();
        base_ = read;
        return;
    }
    Statement head(db, ("SELECT rowid FROM " + quotedTable(table) + " ORDER BY rowid LIMIT 1").constData());
    if (!head.step()) {
        read->count = 0;
        read->done = true;
        base_ = read;
        return;
    }
    first_ = head.int64(0);
    std::optional<std::int64_t> kept;
    try {
        kept = rowcounts::kept(db, table);
    } catch (const StoreError&) {
        // An altered counts table is as good as none.
    }
    bool taken = false;
    if (kept) {
        // Taken only when it matches the key range exactly: a count some tool made wrong cannot do
        // that, and no key list is needed then. A table with gaps needs its keys read anyway, and
        // the count comes with them.
        const std::int64_t last = singleInt(db, "SELECT max(rowid) FROM " + quotedTable(table));
        taken = *kept <= std::numeric_limits<std::int32_t>::max() && isDense(*kept, *first_, last);
        if (taken) {
            read->count = static_cast<std::int32_t>(*kept);
            read->first = *first_;
            read->dense = true;
            read->done = true;
        }
    }
    base_ = read;
    loader_ = std::thread(readInBackground, read, path, table, kept.has_value(), taken);
}

void KeyLoader::cancel() {
    if (base_) {
        {
            const std::lock_guard lock(base_->m);
            base_->cancelled = true;
            base_->stop = true;
            if (base_->db)
                base_->db->interrupt();
        }
        if (loader_.joinable())
            loader_.join();
    }
}

void KeyLoader::setBeforeKeyScan(std::function<void()> hook) {
    beforeKeyScan() = std::move(hook);
}

void KeyLoader::noteWritten(std::int64_t key, bool deleted) {
    if (!base_)
        return;
    const std::lock_guard lock(base_->m);
    if (base_->done)
        return;
    std::vector<std::int64_t>& keys = deleted ? base_->ownDeleted : base_->ownAdded;
    keys.insert(std::upper_bound(keys.begin(), keys.end(), key), key);
}

void KeyLoader::pause() {
    if (!base_)
        return;
    const std::lock_guard lock(base_->m);
    ++base_->pauses;
    ++base_->pausesBegun;
    base_->stop = true;
    if (base_->db)
        base_->db->interrupt();
}

void KeyLoader::resume() {
    if (!base_)
        return;
    {
        const std::lock_guard lock(base_->m);
        --base_->pauses;
        base_->stop = base_->cancelled || base_->pauses > 0;
    }
    base_->changed.notify_all();
}

void KeyLoader::waitForBackground() {
    if (loader_.joinable())
        loader_.join();
}

void KeyLoader::clear() {
    cancel();
    base_.reset();
    first_.reset();
    holes_.clear();
    appended_.clear();
}

std::int32_t KeyLoader::visibleBase(std::int32_t baseCount) const {
    return baseCount - static_cast<std::int32_t>(holes_.size());
}

std::int32_t KeyLoader::baseIndex(std::int32_t index) const {
    // holes_[j] - j does not decrease: the first j where it exceeds `index` is the number of
    // deleted rows before the one shown at `index`.
    std::size_t lo = 0, hi = holes_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (holes_[mid] - static_cast<std::int32_t>(mid) <= index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return index + static_cast<std::int32_t>(lo);
}

bool KeyLoader::isEmpty() const {
    if (!appended_.empty())
        return false;
    if (!base_ || !first_)
        return true;
    if (holes_.empty())
        return false;
    return countIfKnown() == 0; // after a delete the count is always known
}

std::optional<std::int32_t> KeyLoader::countIfKnown() const {
    if (!base_)
        return std::int32_t{0};
    const std::lock_guard lock(base_->m);
    if (!base_->count)
        return std::nullopt;
    return visibleBase(*base_->count) + static_cast<std::int32_t>(appended_.size());
}

std::int32_t KeyLoader::count() const {
    if (!base_)
        return 0;
    std::unique_lock lock(base_->m);
    base_->changed.wait(lock, [&] { return base_->count || base_->error; });
    if (!base_->count)
        throw StoreError(*base_->error);
    return visibleBase(*base_->count) + static_cast<std::int32_t>(appended_.size());
}

std::optional<std::int64_t> KeyLoader::known(std::int32_t index) const {
    if (!base_ || index < 0)
        return std::nullopt;
    const std::lock_guard lock(base_->m);
    if (!base_->count)
        return holes_.empty() && appended_.empty() ? base_->keyAt(index) : std::nullopt;
    const std::int32_t visible = visibleBase(*base_->count);
    if (index >= visible) {
        const auto extra = static_cast<std::size_t>(index - visible);
        return extra < appended_.size() ? std::optional(appended_[extra]) : std::nullopt;
    }
    return base_->keyAt(baseIndex(index));
}

std::int64_t KeyLoader::at(std::int32_t index) const {
    if (index == 0 && first_ && holes_.empty())
        return *first_;
    const std::int32_t visible = count() - static_cast<std::int32_t>(appended_.size());
    if (index >= visible) {
        const auto extra = static_cast<std::size_t>(index - visible);
        if (extra < appended_.size())
            return appended_[extra];
        throw StoreError(noRecordText());
    }
    const std::int32_t i = baseIndex(index);
    std::unique_lock lock(base_->m);
    base_->changed.wait(lock, [&] { return base_->keyAt(i) || base_->done; });
    if (const std::optional<std::int64_t> key = base_->keyAt(i))
        return *key;
    if (base_->error)
        throw StoreError(*base_->error);
    throw StoreError(noRecordText()); // the table shrank meanwhile
}

void KeyLoader::erase(std::int32_t index) {
    const std::int32_t visible = count() - static_cast<std::int32_t>(appended_.size());
    if (index >= visible) {
        appended_.erase(appended_.begin() + (index - visible));
        return;
    }
    const std::int32_t i = baseIndex(index);
    holes_.insert(std::lower_bound(holes_.begin(), holes_.end(), i), i);
}

void KeyLoader::append(std::int64_t key) {
    if (!base_) {
        base_ = std::make_shared<Shared>();
        base_->count = 0;
        base_->done = true;
    }
    appended_.push_back(key);
}

void KeyLoader::setLastKey(std::int64_t key) {
    if (!appended_.empty())
        appended_.back() = key;
}

} // namespace wortava::store
