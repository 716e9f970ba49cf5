// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Database.h"
#include "store/Questions.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace wortava::store {

// The row keys of one question table, in stored order, and their count. Small tables read their
// keys at once. A large one takes its count from the table the database keeps it in (kept right
// by triggers, see RowCounts.h), or counts on a second connection while the first record is shown;
// rows numbered without gaps need no key list at all, otherwise the keys follow in order and a
// position waits only until its own key is read. Deleting and adding change a small overlay, never
// the key list, so they cost the same at every table size.
class KeyLoader {
public:
    KeyLoader();
    ~KeyLoader();
    KeyLoader(const KeyLoader&) = delete;
    KeyLoader& operator=(const KeyLoader&) = delete;

    // Forgets the keys held, then reads those of `table` on `db`; for a large table only the first
    // one, the rest in the background from `path`.
    void load(const Database& db, const QString& path, QuestionTable table);
    // Ends a background load at once: the table is closed, reloaded or left.
    void cancel();
    // Cancels and forgets every key.
    void clear();
    // The foreground is about to write: the background connection lets go of its read lock (which
    // would hold the write until a count of the whole table ended) and goes on after resume().
    void pause();
    void resume();
    // Within a pause: the row with `key` was deleted from the table or added to it.
    void noteWritten(std::int64_t key, bool deleted);
    class WritePause {
    public:
        explicit WritePause(KeyLoader& keys)
            : keys_(keys) {
            keys_.pause();
        }
        ~WritePause() { keys_.resume(); }
        WritePause(const WritePause&) = delete;
        WritePause& operator=(const WritePause&) = delete;

    private:
        KeyLoader& keys_;
    };
    // Waits until the background connection is done: the count checked (and repaired), every key read.
    void waitForBackground();

    // Answers without waiting for a background load, unlike count().
    bool isEmpty() const;
    std::optional<std::int64_t> first() const { return first_; }
    // The row count; waits only when the database keeps none. Throws what the load failed with.
    std::int32_t count() const;
    // The count if it is known without waiting.
    std::optional<std::int32_t> countIfKnown() const;
    // The key at a 0-based index, waiting only until the background load knows it.
    std::int64_t at(std::int32_t index) const;
    // The key at that index if it is known without waiting.
    std::optional<std::int64_t> known(std::int32_t index) const;

    // The record at `index` is gone; the ones after it move up.
    void erase(std::int32_t index);
    // A record after the last one; its key may be set later (a new record gets it when stored).
    void append(std::int64_t key);
    void setLastKey(std::int64_t key);

    // Runs on the background thread once the count is known, before the keys are read: for tests.
    static void setBeforeKeyScan(std::function<void()> hook);

    struct Shared; // what the background reader has found out so far

private:
    std::int32_t visibleBase(std::int32_t baseCount) const;
    std::int32_t baseIndex(std::int32_t index) const;

    std::shared_ptr<Shared> base_; // the table as it was read
    std::thread loader_;
    std::optional<std::int64_t> first_;
    std::vector<std::int32_t> holes_;    // indices into the table as read, deleted since, ascending
    std::vector<std::int64_t> appended_; // records added since, after the last one
};

} // namespace wortava::store
