// SPDX-License-Identifier: EUPL-1.2
// A program whose only picture never finishes drawing: its window closes while the worker is stuck, and
// the program must end all the same, with the exit code its event loop gave.
#include "platform/pictures/PictureRequest.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>

using namespace wortava;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::atomic<bool> drawing{false};
    // Ignores its cancel flag, as Qt's SVG renderer does.
    pictures::PictureRequest::setSource(
        [&drawing](const QString&, const pictures::PictureOptions&, QString*) {
            drawing = true;
            while (drawing.load()) {
            }
            return QImage();
        });
    QWidget window;
    window.show();
    // Closed once the worker draws, however long it took to start; its deadline does not come first.
    pictures::PictureRequest request(QStringLiteral("/nowhere/bild.svg"), {}, std::chrono::minutes(10));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (drawing && window.isVisible()) {
            std::printf("window closed, drawing still stuck\n");
            std::fflush(stdout);
            window.close();
        }
    });
    poll.start(5);
    const int code = QApplication::exec() == 0 ? 7 : 1;
    return pictures::PictureRequest::endProgram(code);
}
