// SPDX-License-Identifier: EUPL-1.2
#include "Thumbnails.h"

#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureLookup.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace wortava::auswertung {

namespace {

Thumbnail makeOne(const QString& name, const QString& pictureFolder) {
    Thumbnail t;
    const pictures::PictureFile file = pictures::findQuestionPicture(pictureFolder, name);
    t.shown = file.shown;
    if (!file.found) {
        t.problem = pictures::missingPictureReason(name);
        return t;
    }
    // What the quiz's box shows: a larger picture fitted, a metafile cut at the box.
    pictures::PictureOptions options;
    options.devicePixelRatio = 2.0;
    options.box = pictures::kQuizPictureBox;
    QString error;
    QImage image =
        pictures::boxView(pictures::loadPicture(file.path, options, &error), pictures::kQuizPictureBox);
    if (image.isNull()) {
        t.problem = QStringLiteral("%1 kann nicht gezeigt werden: %2").arg(file.shown, error);
        return t;
    }
    QSizeF logical = image.deviceIndependentSize();
    if (logical.width() > kThumbnailSide || logical.height() > kThumbnailSide)
        logical.scale(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio);
    t.size = QSize(std::max(1, qRound(logical.width())), std::max(1, qRound(logical.height())));
    const QSize pixels = t.size * 2;
    if (image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer(&t.png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80);
    return t;
}

} // namespace

QHash<QString, Thumbnail> makeThumbnails(const QStringList& names, const QString& pictureFolder) {
    QStringList copy = names;
    copy.removeDuplicates();
    // Read only from here on: the threads must not detach a shared list.
    const QStringList& unique = copy;
    std::vector<Thumbnail> made(static_cast<std::size_t>(unique.size()));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < unique.size(); i = next++)
            made[static_cast<std::size_t>(i)] = makeOne(unique[i], pictureFolder);
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < threads && k < static_cast<unsigned>(unique.size()); ++k)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    QHash<QString, Thumbnail> out;
    for (qsizetype i = 0; i < unique.size(); ++i)
        out.emplace(unique[i], std::move(made[static_cast<std::size_t>(i)]));
    return out;
}

} // namespace wortava::auswertung
