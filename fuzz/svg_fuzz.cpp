// SPDX-License-Identifier: EUPL-1.2
// Takes any input as an SVG: the cleaning step and the work count, and when the count allows it, Qt's
// drawing at the natural size up to 1024 pixels a side. An input within the work budget that draws for
// longer than the fuzzer's time-out is a finding, as is any crash.
#include "platform/pictures/PictureFormats.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {
QGuiApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app = new QGuiApplication(*argc, *argv); // lives for the whole run: fonts need it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)wortava::pictures::sniffSvg(bytes);
    QString error;
    const wortava::pictures::CleanSvg clean = wortava::pictures::cleanSvg(bytes, &error);
    if (clean.document.isEmpty())
        return 0;
    // Both counted and drawn by renderSvg(), which refuses past the budget.
    (void)wortava::pictures::renderSvg(bytes, 1.0, Qt::transparent, &error, QSize(1024, 1024));
    return 0;
}
