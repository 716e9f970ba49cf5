// SPDX-License-Identifier: EUPL-1.2
#pragma once

class QString;
class QWidget;

namespace wortava {

// Keeps a control out of what screen readers read: it stays in the tree with no role and no
// text. For the hidden evaluation log, which a pupil must never hear.
void hideFromScreenReaders(QWidget* widget);

// Screens are announced as windows and picture boxes as pictures; installed once, before the
// first of them is made.
void installAccessibleRoles();

// A word letter by letter, as a screen reader reads it out: "Hund" becomes "H, u, n, d"; a gap
// between words is named, so "Tee-Ha" and "Tee Ha" sound different.
QString spelledOut(const QString& text);

} // namespace wortava
