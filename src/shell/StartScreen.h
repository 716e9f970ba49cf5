// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/Screens.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <future>

namespace wortava {

class Label;
class PictureBox;
class PushLabel;

// The first screen: banner, title, the blinking "Start" label and the credits. "Start" holds the
// keyboard focus, so Return or Space opens the menu as a click does.
class StartScreen : public Screen {
    Q_OBJECT
public:
    explicit StartScreen(AppContext& context);
    void load() override;
    // The timer's tick: toggles the colour of "Start".
    void onTick();

    PictureBox* Picture1;
    Label* lblTitel;
    PushLabel* lblstart;
    Label* lblnamen;
    QTimer* Timer1;

    static const QColor kSilver;
    // The face of "Start".
    static QFont startFont();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void onStartClicked();

    // Decoded on a worker while the controls are built; set before the first show.
    std::future<QImage> banner_;
    QPoint placed_;
    QElapsedTimer shownAt_;
    bool placing_ = false;
};

} // namespace wortava
