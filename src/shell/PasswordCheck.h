// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace wortava {

// Checks the password box's text on a worker thread, so the typed character is painted at once.
// Only the text last requested counts: a newer request replaces one the worker has not begun, and
// the result for an older text is dropped. settle() gives the answer for the text last requested
// at once, as a check on the window's thread would have. Copies of the secret are wiped after use.
class PasswordCheck final : public QObject {
    Q_OBJECT
public:
    using Matcher = std::function<bool(QByteArrayView passwordUtf8)>;
    // `match` runs on the worker, or on the calling thread within settle().
    explicit PasswordCheck(Matcher match, QObject* parent = nullptr);
    ~PasswordCheck() override;

    // Starts checking `text`; checked() follows on this object's thread.
    void request(const QString& text);
    // Forgets the pending request: no checked() follows for it.
    void cancel();
    bool isPending() const { return applied_ != requested_; }
    // The result for the text last requested: taken from the worker if it is done, waited for if
    // it is checking that text, checked here if it has not begun. Emits checked() if it had not.
    bool settle();

signals:
    void checked(bool match);

private:
    void work();
    void deliver(quint64 generation, bool match);

    Matcher match_;
    // The window's thread only.
    quint64 requested_ = 0;
    quint64 applied_ = 0;
    bool lastMatch_ = false;
    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    QByteArray todo_;
    quint64 todoGeneration_ = 0; // 0: nothing to do
    quint64 doneGeneration_ = 0;
    bool doneMatch_ = false;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace wortava
