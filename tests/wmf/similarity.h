// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QImage>

// Mean structural similarity (SSIM, 0..1) of two pictures after both are laid on white, scaled to the
// second one's size (at most `maxSide` pixels wide or high), turned grey and blurred, so that
// anti-aliasing and small differences between fonts weigh little.
double pictureSimilarity(const QImage& ours, const QImage& reference, int maxSide = 256);
