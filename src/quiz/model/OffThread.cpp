// SPDX-License-Identifier: EUPL-1.2
#include "quiz/model/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <exception>
#include <thread>

namespace wortava::quiz {

namespace {

QThreadPool& detachedSteps() {
    static QThreadPool pool;
    static const bool waitsAtQuit = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { detachedSteps().waitForDone(); });
        return true;
    }();
    (void)waitsAtQuit;
    return pool;
}

} // namespace

void OffThread::detach(std::function<void()> step) {
    if (!QCoreApplication::instance()) {
        step();
        return;
    }
    detachedSteps().start(std::move(step));
}

void OffThread::waitForDetached() {
    if (QCoreApplication::instance())
        detachedSteps().waitForDone();
}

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
