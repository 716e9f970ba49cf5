// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/Database.h"
#include "store/Questions.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace wortava::store {

// The row keys of one question table, in stored order. Small tables read their keys at once. Large
// ones count their rows on a second connection while the first record is shown; rows numbered
// without gaps need no key list at all, otherwise the keys follow in order and a position waits
// only until its own key is read.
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

    // A background load is still running.
    bool loading() const { return load_ != nullptr; }
    // Answers without waiting for a background load, unlike count().
    bool isEmpty() const;
    std::optional<std::int64_t> first() const { return first_; }
    // Waits for a large table's row count. Throws what the background load failed with.
    std::int32_t count() const;
    // The key at a 0-based index, waiting only until the background load knows it.
    std::int64_t at(std::int32_t index) const;
    // The key at that index if it is known without waiting.
    std::optional<std::int64_t> known(std::int32_t index) const;
    // All keys as an editable list, waiting for the whole load: for adding and deleting.
    std::vector<std::int64_t>& own();

    struct Shared; // what the background reader has found out so far

private:
    void adopt() const;

    mutable std::vector<std::int64_t> keys_; // valid once no load is pending
    mutable std::shared_ptr<Shared> load_;
    mutable std::thread loader_;
    std::optional<std::int64_t> first_;
};

} // namespace wortava::store
