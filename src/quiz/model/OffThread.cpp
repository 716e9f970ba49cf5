// SPDX-License-Identifier: EUPL-1.2
#include "quiz/model/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <exception>
#include <thread>

namespace wortava::quiz {

void OffThread::run(const std::function<void(const Post& post)>& step) {
    if (!QCoreApplication::instance()) {
        step([](const std::function<void()>& f) { f(); });
        return;
    }
    QEventLoop loop;
    const Post post = [&loop](std::function<void()> f) {
        QMetaObject::invokeMethod(&loop, std::move(f), Qt::QueuedConnection);
    };
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            step(post);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after everything the step posted, so all of it has run when exec returns.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace wortava::quiz
