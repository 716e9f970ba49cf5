// SPDX-License-Identifier: EUPL-1.2
// The start-up baseline: the least a Qt Widgets program does to show one window, an empty one
// of the start screen's size, ending right after its first paint as wortava does under
// WORTAVA_EXIT_AFTER_FIRST_PAINT (see FirstPaint.h).

#include "FirstPaint.h"

#include <QApplication>
#include <QWidget>

namespace {

class EmptyWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!painted_)
            benchsupport::afterFirstPaint();
        painted_ = true;
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmptyWindow window;
    window.resize(433, 355);
    window.show();
    return QApplication::exec();
}
