// SPDX-License-Identifier: EUPL-1.2
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

namespace testsupport {

QString sharedFixtures() {
    const QString dir = QDir(QStringLiteral(WORTAVA_SHARED_DIR)).absoluteFilePath(QStringLiteral("fixtures"));
    return QDir(dir).exists() ? QDir::cleanPath(dir) : QString();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString visibleText(QLineEdit* box) {
    // Painting is where a line edit decides how far it scrolls its text.
    box->grab();
    const QRect area = box->contentsRect();
    const int y = area.center().y();
    const int first = box->cursorPositionAt(QPoint(area.left() + 3, y));
    const int last = box->cursorPositionAt(QPoint(area.right() - 3, y));
    return box->text().mid(first, last - first);
}

QList<QWidget*> tabWalk(int steps, bool backward) {
    QList<QWidget*> seen;
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        if (backward)
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(focus, Qt::Key_Tab);
        seen << QApplication::focusWidget();
    }
    return seen;
}

void typeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &press);
}

} // namespace testsupport
