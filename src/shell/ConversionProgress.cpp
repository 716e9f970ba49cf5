// SPDX-License-Identifier: EUPL-1.2
#include "shell/ConversionProgress.h"

#include "platform/Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace wortava {

namespace {

// Quick conversions pass without a window that would only flicker.
constexpr qint64 kShowAfterMs = 500;

QWidget* makeWindow(const QString& fileName) {
    auto* window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("frmUmwandlung"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Bitte warten"));
    window->setWindowModality(Qt::ApplicationModal);
    window->setFont(dialogFont());
    auto* layout = new QVBoxLayout(window);
    // A pupil may be the one waiting; the adult's part names the file.
    auto* text = new QLabel(QStringLiteral("Die Fragen werden vorbereitet. Das dauert einen Moment …\n\n"
                                           "Für die Lehrkraft: Die alte Access-Datei „%1“ wird in eine "
                                           "Fragendatenbank umgewandelt.")
                                .arg(fileName),
                            window);
    text->setObjectName(QStringLiteral("lblumwandlung"));
    text->setWordWrap(true);
    text->setFixedWidth(340); // a known width, so the wrapped text gets the height it needs
    text->setMinimumHeight(text->heightForWidth(340));
    layout->addWidget(text);
    auto* bar = new QProgressBar(window);
    bar->setRange(0, 0); // busy: how long it takes is not known
    bar->setTextVisible(false);
    layout->addWidget(bar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    if (QWidget* parent = QApplication::activeWindow())
        window->move(parent->geometry().center() - window->rect().center());
    return window;
}

} // namespace

std::function<void(const QString&, qint64)> conversionProgress() {
    return [window = QPointer<QWidget>()](const QString& fileName, qint64 ms) mutable {
        if (ms < 0) {
            if (window)
                window->close();
            window = nullptr;
            return;
        }
        if (ms < kShowAfterMs)
            return;
        if (!window) {
            window = makeWindow(fileName);
            window->show();
        }
        // Paint and timer events only: a click must not start anything while a screen is half-switched.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace wortava
