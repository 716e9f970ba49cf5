// The start-up baseline: the least a Qt Widgets program does to show one window, an empty one
// of the start screen's size, ending right after its first paint as wortava does under
// WORTAVA_EXIT_AFTER_FIRST_PAINT.

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class EmptyWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmptyWindow window;
    window.resize(433, 355);
    window.show();
    return QApplication::exec();
}
