// SPDX-License-Identifier: EUPL-1.2
#include "store/KeyLoader.h"

#include "store/StoreError.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace wortava::store {

// What the background connection has found out so far; guarded by `m`.
struct KeyLoader::Shared {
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

void readInBackground(const std::shared_ptr<KeyLoader::Shared>& load, const QString& path,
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
            KeyLoader::Shared& load;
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

KeyLoader::KeyLoader() = default;

KeyLoader::~KeyLoader() {
    cancel();
}

void KeyLoader::load(const Database& db, const QString& path, QuestionTable table) {
    clear();
    Statement pages(db, "PRAGMA page_count");
    const bool large = pages.step() && pages.int64(0) > kBackgroundLoadPages;
    if (!large) {
        keys_ = readKeys(db, table);
        if (!keys_.empty())
            first_ = keys_.front();
        return;
    }
    Statement head(db, ("SELECT rowid FROM " + quotedTable(table) + " ORDER BY rowid LIMIT 1").constData());
    if (!head.step())
        return;
    first_ = head.int64(0);
    load_ = std::make_shared<Shared>();
    loader_ = std::thread(readInBackground, load_, path, table);
}

void KeyLoader::cancel() {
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

void KeyLoader::clear() {
    cancel();
    keys_.clear();
    first_.reset();
}

void KeyLoader::adopt() const {
    // The load is over: its result becomes the loader's own, and its thread ends.
    Shared& load = *load_;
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

bool KeyLoader::isEmpty() const {
    return load_ ? !first_.has_value() : keys_.empty();
}

std::int32_t KeyLoader::count() const {
    if (!load_)
        return static_cast<std::int32_t>(keys_.size());
    std::unique_lock lock(load_->m);
    load_->changed.wait(lock, [&] { return load_->count || load_->error; });
    if (load_->error) {
        lock.unlock();
        adopt();
    }
    return *load_->count;
}

std::optional<std::int64_t> KeyLoader::known(std::int32_t index) const {
    if (!load_)
        return keys_[static_cast<std::size_t>(index)];
    const std::lock_guard lock(load_->m);
    if (load_->dense)
        return load_->first + index;
    if (static_cast<std::size_t>(index) < load_->keys.size())
        return load_->keys[static_cast<std::size_t>(index)];
    return std::nullopt;
}

std::int64_t KeyLoader::at(std::int32_t index) const {
    if (load_ && index == 0 && first_)
        return *first_;
    if (!load_)
        return keys_[static_cast<std::size_t>(index)];
    std::unique_lock lock(load_->m);
    load_->changed.wait(lock, [&] {
        return load_->dense || load_->done || static_cast<std::size_t>(index) < load_->keys.size();
    });
    if (load_->error) {
        lock.unlock();
        adopt();
    }
    if (load_->dense)
        return load_->first + index;
    if (static_cast<std::size_t>(index) < load_->keys.size())
        return load_->keys[static_cast<std::size_t>(index)];
    throw StoreError(noRecordText()); // the table shrank meanwhile
}

std::vector<std::int64_t>& KeyLoader::own() {
    if (load_) {
        {
            std::unique_lock lock(load_->m);
            load_->changed.wait(lock, [&] { return load_->done; });
        }
        adopt();
    }
    return keys_;
}

} // namespace wortava::store
