// SPDX-License-Identifier: EUPL-1.2
#include "platform/Accessibility.h"

#include "platform/Controls.h"
#include "platform/Screens.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWidget>

namespace wortava {

namespace {

constexpr const char* kHidden = "wortavaHiddenFromScreenReaders";

class SilentWidget final : public QAccessibleWidget {
public:
    explicit SilentWidget(QWidget* w)
        : QAccessibleWidget(w, QAccessible::NoRole) {}
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
};

// The start screen's "Start": a label to the eye, a push button to a screen reader.
class PushLabelAccessible final : public QAccessibleWidget {
public:
    explicit PushLabelAccessible(PushLabel* label)
        : QAccessibleWidget(label, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const PushLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The press leaves the screen; the reader's call returns first, as with Qt's own buttons.
        auto* label = static_cast<PushLabel*>(widget());
        QTimer::singleShot(0, label, &PushLabel::press);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (w->property(kHidden).toBool())
        return new SilentWidget(w);
    if (auto* label = qobject_cast<PushLabel*>(w))
        return new PushLabelAccessible(label);
    if (qobject_cast<PictureBox*>(w))
        return new QAccessibleWidget(w, QAccessible::Graphic);
    // A screen is a plain top-level widget, which would otherwise be read as a mere filler.
    if (w->isWindow() && qobject_cast<Screen*>(w))
        return new QAccessibleWidget(w, QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void hideFromScreenReaders(QWidget* widget) {
    installAccessibleRoles();
    widget->setProperty(kHidden, true);
}

QString spelledOut(const QString& text) {
    QStringList parts;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0, to = letters.toNextBoundary(); to != -1;
         from = to, to = letters.toNextBoundary()) {
        const QString letter = text.mid(from, to - from);
        if (letter.trimmed().isEmpty()) {
            // One name for any run of blanks.
            if (!parts.isEmpty() && parts.back() != QStringLiteral("Leerzeichen"))
                parts << QStringLiteral("Leerzeichen");
            continue;
        }
        parts << letter;
    }
    while (!parts.isEmpty() && parts.back() == QStringLiteral("Leerzeichen"))
        parts.pop_back();
    return parts.join(QStringLiteral(", "));
}

} // namespace wortava
