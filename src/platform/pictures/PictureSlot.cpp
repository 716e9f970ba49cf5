// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/PictureSlot.h"

#include "platform/pictures/PictureRequest.h"

namespace wortava::pictures {

// Keeps one PictureRequest current at a time and turns its result into the `shown` signal.
// request() stores the options and starts the question's picture; a null image sends the handler
// in start() back into start() with the placeholder, and whatever comes of that is shown.
PictureSlot::PictureSlot(QObject* parent)
    : QObject(parent) {}

PictureSlot::~PictureSlot() = default;

void PictureSlot::request(const QString& question, const QString& placeholder, const PictureOptions& options,
                          std::chrono::milliseconds deadline) {
    deadline_ = deadline;
    options_ = options;
    options_.cancel = nullptr; // each request has its own
    placeholder_ = placeholder;
    questionError_.clear();
    if (question.isEmpty())
        start(placeholder_, Shows::Placeholder);
    else
        start(question, Shows::Question);
}

void PictureSlot::cancel() {
    if (pending_) {
        // Perhaps from within its own signal: deleted later, its result never shows.
        pending_->cancel();
        // release() empties `pending_` at once, so isOver() already holds, while the object
        // outlives the signal or waitFor() call still on the stack.
        pending_.release()->deleteLater();
    }
}

void PictureSlot::start(const QString& path, Shows step) {
    cancel();
    pending_ = std::make_unique<PictureRequest>(path, options_, deadline_);
    PictureRequest* mine = pending_.get();
    connect(mine, &PictureRequest::finished, this,
            [this, mine, step](const QImage& image, const QString& error) {
                if (pending_.get() != mine)
                    return;
                if (image.isNull() && step == Shows::Question) {
                    questionError_ = error;
                    start(placeholder_, Shows::Placeholder);
                    return;
                }
                cancel(); // over: the request goes away once its signal returns
                emit shown(image, image.isNull() ? Shows::Nothing : step, questionError_);
            });
    // Must follow the connect, since `finished` may be emitted in here and run the whole handler.
    mine->waitFor(PictureRequest::kFrameWait);
}

} // namespace wortava::pictures
