// SPDX-License-Identifier: EUPL-1.2
#include "similarity.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

struct Grey {
    int w = 0, h = 0;
    std::vector<double> v;
    double at(int x, int y) const { return v[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))]; }
};

Grey toGrey(const QImage& src, QSize size) {
    QImage flat(src.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, src);
    }
    const QImage scaled = flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Grey g{size.width(), size.height(), {}};
    g.v.resize(size_t(g.w * g.h));
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            g.v[size_t(y * g.w + x)] = qGray(scaled.pixel(x, y)) / 255.0;
    // Two passes of a 3 x 3 box blur.
    for (int pass = 0; pass < 2; ++pass) {
        Grey b = g;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                double s = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        s += g.at(x + dx, y + dy);
                b.v[size_t(y * g.w + x)] = s / 9;
            }
        g = std::move(b);
    }
    return g;
}

} // namespace

double pictureSimilarity(const QImage& ours, const QImage& reference, int maxSide) {
    if (ours.isNull() || reference.isNull())
        return 0.0;
    QSize size = reference.size();
    if (size.width() > maxSide || size.height() > maxSide)
        size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    size = size.expandedTo(QSize(1, 1));
    const Grey a = toGrey(ours, size), b = toGrey(reference, size);
    const int win = std::max(1, std::min({8, a.w, a.h}));
    const int step = std::max(1, win / 2);
    constexpr double c1 = 0.01 * 0.01, c2 = 0.03 * 0.03;
    double sum = 0;
    int windows = 0;
    for (int y0 = 0; y0 + win <= a.h; y0 += step) {
        for (int x0 = 0; x0 + win <= a.w; x0 += step) {
            double ma = 0, mb = 0;
            for (int y = y0; y < y0 + win; ++y)
                for (int x = x0; x < x0 + win; ++x) {
                    ma += a.at(x, y);
                    mb += b.at(x, y);
                }
            const double n = double(win) * win;
            ma /= n;
            mb /= n;
            double va = 0, vb = 0, cov = 0;
            for (int y = y0; y < y0 + win; ++y)
                for (int x = x0; x < x0 + win; ++x) {
                    const double da = a.at(x, y) - ma, db = b.at(x, y) - mb;
                    va += da * da;
                    vb += db * db;
                    cov += da * db;
                }
            va /= n;
            vb /= n;
            cov /= n;
            sum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    }
    return windows ? sum / windows : 0.0;
}
