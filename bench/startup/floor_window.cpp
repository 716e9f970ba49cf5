// SPDX-License-Identifier: EUPL-1.2
// The start-up floor: what any start screen of this kind has to do before its first paint. It
// shows a window of the start screen's size that decodes the banner JPEG, opens the question
// database with SQLite and draws one line of 36 pt bold text, nothing else.
//
// Like bench_startup_bare and wortava, with WORTAVA_EXIT_AFTER_FIRST_PAINT=<CLOCK_MONOTONIC ns
// taken before exec> it prints the milliseconds from then to the end of its first paint and
// leaves at once, so that nothing done at exit counts.

#include "FirstPaint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <sqlite3.h>

namespace {

class FloorWindow final : public QWidget {
public:
    FloorWindow() {
        banner_ = QImage(QStringLiteral(":/wortava/banner.jpg"));
        sqlite3_open_v2("db1.mdb", &db_, SQLITE_OPEN_READONLY, nullptr);
        font_ = QFont(QStringLiteral("Liberation Serif"));
        font_.setPointSize(36);
        font_.setBold(true);
    }
    ~FloorWindow() override { sqlite3_close(db_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, banner_);
        p.setFont(font_);
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Wortava"));
        p.end();
        if (!painted_)
            benchsupport::afterFirstPaint();
        painted_ = true;
    }

private:
    QImage banner_;
    sqlite3* db_ = nullptr;
    QFont font_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FloorWindow window;
    window.resize(433, 355);
    window.show();
    return QApplication::exec();
}
