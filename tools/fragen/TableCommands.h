// SPDX-License-Identifier: EUPL-1.2
// Changes that remove rows of a table: emptying it, and the backup taken before.
#pragma once

#include "store/Questions.h"

#include <QString>

namespace wortava::fragen {

// Before a change that removes rows, the editor's daily copy, by the editor's rule: once a day, and a
// failed copy is told but stops nothing.
void backUpFirst(const QString& db);

// "leeren": asks on a terminal unless confirmed (--ja); without a terminal and unconfirmed it refuses
// (exit 2). Returns the exit code; throws store::StoreError.
int runClear(const QString& db, store::QuestionTable table, bool confirmed);

} // namespace wortava::fragen
