// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureRequest.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <mutex>

// A picture source for tests that takes exactly as long as the test wants: a picture whose file name
// (without its ending) is `name` is drawn only when the test calls release(), whatever the machine's
// speed. One that `stopsOnCancel` also ends (as a failure) when its request is given up, as a metafile
// does; one that does not stands for an SVG that Qt cannot stop. Every other picture is loaded as usual.
// Installed for the latch's lifetime; the destructor releases whatever still waits.
class PictureLatch {
public:
    PictureLatch(QString name, QColor color, bool stopsOnCancel)
        : name_(std::move(name))
        , color_(color)
        , stopsOnCancel_(stopsOnCancel) {
        wortava::pictures::PictureRequest::setSource(
            [this](const QString& path, const wortava::pictures::PictureOptions& options, QString* error) {
                if (QFileInfo(path).completeBaseName() != name_)
                    return wortava::pictures::loadPicture(path, options, error);
                return held(options);
            });
    }
    ~PictureLatch() {
        release();
        wortava::pictures::PictureRequest::waitForWorkers(std::chrono::seconds(60));
        wortava::pictures::PictureRequest::setSource({});
    }
    PictureLatch(const PictureLatch&) = delete;
    PictureLatch& operator=(const PictureLatch&) = delete;

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Drawings held right now.
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Blocks until `count` drawings are held (they have reached their worker); false after a minute.
    bool waitUntilHeld(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return held_ >= count; });
    }

private:
    QImage held(const wortava::pictures::PictureOptions& options) {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        const auto cancelled = [&] { return stopsOnCancel_ && options.cancel && *options.cancel; };
        // The cancel flag has no way to wake us: look at it now and then.
        while (!released_ && !cancelled())
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        --held_;
        changed_.notify_all();
        if (!released_)
            return {};
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(color_);
        return image;
    }

    QString name_;
    QColor color_;
    bool stopsOnCancel_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int held_ = 0;
};
