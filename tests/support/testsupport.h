// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace testsupport {

// Folder of the read-only real-world fixtures beside the checkout; empty when it is absent.
QString sharedFixtures();

// Skips the calling test with a clear message when the shared fixtures are absent.
#define WORTAVA_REQUIRE_SHARED()                                                                             \
    do {                                                                                                     \
        if (testsupport::sharedFixtures().isEmpty())                                                         \
            GTEST_SKIP() << "../shared/fixtures is absent: skipping the real-world fixture test";            \
    } while (0)

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// The characters a text box shows after painting itself, read from its own mapping of pixels to
// characters between the left and right edges of its text area.
QString visibleText(QLineEdit* box);

// Presses Tab (or Shift+Tab) `steps` times on whatever holds the focus and records each widget
// that holds it afterwards, as a user walking the window with the keyboard sees it.
QList<QWidget*> tabWalk(int steps, bool backward = false);

// Replaces the box's text by `text` with one key event carrying the whole text, as an input
// method sends it (QTest's key clicks take ASCII only); an empty text is one Backspace.
void typeInto(QLineEdit* box, const QString& text);

} // namespace testsupport
