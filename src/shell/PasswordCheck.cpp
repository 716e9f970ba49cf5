// SPDX-License-Identifier: EUPL-1.2
#include "shell/PasswordCheck.h"

#include "platform/access/PasswordHash.h"

#include <utility>

namespace wortava {

PasswordCheck::PasswordCheck(Matcher match, QObject* parent)
    : QObject(parent)
    , match_(std::move(match))
    , worker_([this] { work(); }) {}

PasswordCheck::~PasswordCheck() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        passwordhash::wipe(todo_);
    }
    changed_.notify_all();
    worker_.join();
}

void PasswordCheck::request(const QString& text) {
    const quint64 generation = ++requested_;
    {
        const std::lock_guard lock(mutex_);
        passwordhash::wipe(todo_);
        todo_ = text.toUtf8();
        todoGeneration_ = generation;
    }
    changed_.notify_all();
}

void PasswordCheck::cancel() {
    applied_ = ++requested_;
    const std::lock_guard lock(mutex_);
    passwordhash::wipe(todo_);
    todoGeneration_ = 0;
}

bool PasswordCheck::settle() {
    if (!isPending())
        return lastMatch_;
    const quint64 generation = requested_;
    bool match = false;
    std::unique_lock lock(mutex_);
    if (todoGeneration_ == generation) {
        // Not begun: checked here, as the key handler once did.
        QByteArray text = std::exchange(todo_, {});
        todoGeneration_ = 0;
        lock.unlock();
        match = match_(text);
        passwordhash::wipe(text);
        lock.lock();
        if (doneGeneration_ < generation) {
            doneGeneration_ = generation;
            doneMatch_ = match;
        }
    } else {
        changed_.wait(lock, [&] { return doneGeneration_ >= generation; });
        match = doneMatch_;
    }
    lock.unlock();
    deliver(generation, match);
    return match;
}

void PasswordCheck::deliver(quint64 generation, bool match) {
    if (generation != requested_ || applied_ == generation)
        return;
    applied_ = generation;
    lastMatch_ = match;
    emit checked(match);
}

void PasswordCheck::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || todoGeneration_ != 0; });
        if (stop_)
            return;
        QByteArray text = std::exchange(todo_, {});
        const quint64 generation = std::exchange(todoGeneration_, 0);
        lock.unlock();
        const bool match = match_(text);
        passwordhash::wipe(text);
        lock.lock();
        if (doneGeneration_ < generation) {
            doneGeneration_ = generation;
            doneMatch_ = match;
        }
        changed_.notify_all();
        // Dropped with this object if it goes first.
        QMetaObject::invokeMethod(
            this, [this, generation, match] { deliver(generation, match); }, Qt::QueuedConnection);
    }
}

} // namespace wortava
