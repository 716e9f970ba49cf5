// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/PictureRequest.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace wortava::pictures {

namespace {

std::atomic<int> g_pending{0};
std::atomic<int> g_exitCode{0};

// Two workers draw; each worker stuck on a given-up picture adds one, up to this many, so that a stuck
// picture never holds up the next one (nor the placeholder that stands in for it).
constexpr int kWorkers = 2;
constexpr int kMaxStuckWorkers = 8;

std::mutex g_sourceMutex;
PictureRequest::Source g_source;

// The pictures' own workers, so that a slow picture never holds up other pooled work, and so that the
// end of the program can wait for them while the fonts are still there.
QThreadPool& pictureWorkers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(kWorkers);
        // Normally endProgram() has seen them done; this covers programs that end without it.
        qAddPostRoutine([] {
            if (!pictureWorkers().waitForDone(2000)) {
                std::fflush(nullptr);
                ::_exit(g_exitCode);
            }
        });
        return p;
    }();
    return *pool;
}

std::mutex g_stuckMutex;
int g_stuck = 0;

bool addStuckWorker() {
    std::lock_guard lock(g_stuckMutex);
    if (g_stuck >= kMaxStuckWorkers)
        return false;
    ++g_stuck;
    pictureWorkers().setMaxThreadCount(kWorkers + g_stuck);
    return true;
}

void dropStuckWorker() {
    std::lock_guard lock(g_stuckMutex);
    --g_stuck;
    pictureWorkers().setMaxThreadCount(kWorkers + g_stuck);
}

} // namespace

struct PictureRequest::State {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool ready = false;
    bool stuck = false; // given up while drawing: its worker is not counted
    QImage image;
    QString error;
    PictureRequest* owner = nullptr; // cleared under the mutex when the request goes away

    // The request is over without this worker's result.
    void giveUp() {
        cancel = true;
        std::lock_guard lock(mutex);
        if (started && !ready && !stuck)
            stuck = addStuckWorker();
    }
};

PictureRequest::PictureRequest(const QString& path, const PictureOptions& options,
                               std::chrono::milliseconds deadline, QObject* parent)
    : QObject(parent)
    , path_(path)
    , state_(std::make_shared<State>())
    , due_(deadline) {
    ++g_pending;
    state_->owner = this;
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        state_->giveUp();
        finish({}, QStringLiteral("nicht rechtzeitig gezeichnet"));
    });
    deadline_->start(deadline);

    Source source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    pictureWorkers().start([state = state_, path, options, source = std::move(source)] {
        {
            std::lock_guard lock(state->mutex);
            state->started = true;
        }
        PictureOptions withCancel = options;
        withCancel.cancel = &state->cancel;
        QString error;
        QImage image;
        if (!state->cancel)
            image = source ? source(path, withCancel, &error) : loadPicture(path, withCancel, &error);
        std::lock_guard lock(state->mutex);
        state->image = std::move(image);
        state->error = error.isEmpty() && state->image.isNull() ? QStringLiteral("abgebrochen") : error;
        state->ready = true;
        if (state->stuck)
            dropStuckWorker();
        state->done.notify_all();
        // Posted to the request's thread; a request deleted meanwhile takes the posted call with it.
        if (PictureRequest* owner = state->owner)
            QMetaObject::invokeMethod(
                owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
    });
}

PictureRequest::~PictureRequest() {
    {
        std::lock_guard lock(state_->mutex);
        state_->owner = nullptr;
    }
    state_->giveUp();
    if (!over_)
        --g_pending;
}

bool PictureRequest::waitFor(std::chrono::milliseconds wait) {
    if (over_)
        return true;
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->done.wait_for(lock, wait, [this] { return state_->ready; }))
            return false;
    }
    deliver();
    return true;
}

void PictureRequest::cancel() {
    state_->giveUp();
    if (!over_) {
        over_ = true;
        --g_pending;
        deadline_->stop();
    }
}

void PictureRequest::deliver() {
    if (over_)
        return;
    // Judged here and not only by the timer: a result that came late may be delivered before the timer's
    // event is.
    if (due_.hasExpired()) {
        state_->giveUp();
        finish({}, QStringLiteral("nicht rechtzeitig gezeichnet"));
        return;
    }
    QImage image;
    QString error;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->ready)
            return;
        image = state_->image;
        error = state_->error;
    }
    finish(image, error);
}

void PictureRequest::finish(const QImage& image, const QString& error) {
    if (over_)
        return;
    over_ = true;
    --g_pending;
    deadline_->stop();
    emit finished(image, error);
}

int PictureRequest::pendingCount() {
    return g_pending;
}

bool PictureRequest::waitForWorkers(std::chrono::milliseconds wait) {
    return pictureWorkers().waitForDone(int(wait.count()));
}

int PictureRequest::endProgram(int exitCode, std::chrono::milliseconds wait) {
    g_exitCode = exitCode;
    if (!waitForWorkers(wait)) {
        std::fflush(nullptr);
        ::_exit(exitCode);
    }
    return exitCode;
}

void PictureRequest::setSource(Source source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

} // namespace wortava::pictures
