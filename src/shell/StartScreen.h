#pragma once

#include "platform/Screens.h"

#include <QElapsedTimer>
#include <QTimer>

namespace wortava {

class Label;
class PictureBox;

// The first screen: banner, title, the blinking "Start" label and the credits.
class StartScreen : public Screen {
    Q_OBJECT
public:
    StartScreen();
    void load() override;
    // The timer's tick: toggles the colour of "Start".
    void onTick();

    PictureBox* Picture1;
    Label* lblTitel;
    Label* lblstart;
    Label* lblnamen;
    QTimer* Timer1;

    static const QColor kSilver;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void onStartClicked();

    QPoint placed_;
    QElapsedTimer shownAt_;
    bool placing_ = false;
};

} // namespace wortava
