// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/Picture.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace wortava::pictures {

class PictureRequest;

// What one picture box shows, drawn off the window's thread: the question's picture, else (missing,
// broken, too late) the placeholder, else nothing. A newer request cancels the older one, whose result
// never shows. `shown` comes once per request, on the requesting thread.
class PictureSlot : public QObject {
    Q_OBJECT
public:
    enum class Shows { Question, Placeholder, Nothing };

    explicit PictureSlot(QObject* parent = nullptr);
    ~PictureSlot() override;

    // An empty `question` goes straight to the placeholder; each of the two has `deadline`. Waits up to a
    // frame, so quick pictures show before this returns.
    void request(const QString& question, const QString& placeholder, const PictureOptions& options,
                 std::chrono::milliseconds deadline);
    // Drops what is under way: nothing is shown for it.
    void cancel();
    // No picture under way.
    bool isOver() const { return !pending_; }

signals:
    // `image` is null for Shows::Nothing; `questionError` says why the question's picture did not show
    // (empty when it did, or when none was asked for).
    void shown(const QImage& image, wortava::pictures::PictureSlot::Shows shows,
               const QString& questionError);

private:
    void start(const QString& path, Shows step);

    std::chrono::milliseconds deadline_;
    PictureOptions options_;
    QString placeholder_;
    QString questionError_;
    std::unique_ptr<PictureRequest> pending_;
};

} // namespace wortava::pictures
