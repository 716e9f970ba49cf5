// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/Picture.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace wortava::pictures {

// One picture file loaded off the window's thread: loadPicture() runs on a worker, and the result comes
// back on the thread that made the request, through `finished`, exactly once. A load that has not
// finished by its deadline is given up (a metafile's worker stops at its next record) and reported as a
// failure; a result that comes after the deadline is a failure too, however its delivery is queued.
// Deleting or cancelling a request drops its result: a late picture never reaches whoever asked for a
// newer one. A worker still busy with a given-up picture (an SVG cannot be stopped part-way) no longer
// counts against the pool: the next request gets a worker of its own.
//
//     auto* request = new PictureRequest(path, {box->devicePixelRatioF(), box->size()}, 2000ms, box);
//     connect(request, &PictureRequest::finished, box, [box, request](const QImage& image, const QString&) {
//         ...; request->deleteLater();
//     });
class PictureRequest : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{2000};
    // What a window may spend waiting for a picture in one event: less than a frame.
    static constexpr std::chrono::milliseconds kFrameWait{8};

    // Starts at once; connect to `finished` before control returns to the event loop.
    PictureRequest(const QString& path, const PictureOptions& options = {},
                   std::chrono::milliseconds deadline = kDefaultDeadline, QObject* parent = nullptr);
    ~PictureRequest() override;

    // Waits on the calling thread up to `wait` for the worker; when it is done, `finished` has been emitted
    // before this returns. True when the request is over (also when it was over before).
    bool waitFor(std::chrono::milliseconds wait);
    // Gives the request up: `finished` is never emitted, the worker stops soon.
    void cancel();
    bool isOver() const { return over_; }
    const QString& path() const { return path_; }

    // Requests whose result has not been delivered, cancelled or given up yet (in this process).
    static int pendingCount();
    // Blocks until no picture worker runs any more, at most `wait`; true when none runs. For tests and for
    // the end of the program.
    static bool waitForWorkers(std::chrono::milliseconds wait);
    // The end of the program, after its event loop: waits up to `wait` for the workers; when one is still
    // drawing, ends the process at once with `exitCode` (nothing the worker does may keep it alive or
    // touch what the application object takes down). Otherwise returns `exitCode`.
    static int endProgram(int exitCode, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

    // What draws a picture on the worker: loadPicture() unless a test puts its own here. Set it while no
    // request is made; requests made after take the new one.
    using Source = std::function<QImage(const QString& path, const PictureOptions& options, QString* error)>;
    static void setSource(Source source);

signals:
    // The picture, or a null image with a short German reason (also when the deadline passed).
    void finished(const QImage& image, const QString& error);

private:
    struct State;
    void deliver();
    void finish(const QImage& image, const QString& error);

    QString path_;
    std::shared_ptr<State> state_;
    QTimer* deadline_ = nullptr;
    QDeadlineTimer due_;
    bool over_ = false;
};

} // namespace wortava::pictures
