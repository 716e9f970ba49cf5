// SPDX-License-Identifier: EUPL-1.2
// The new question store: written under a hidden name beside its target and put in place whole.
#pragma once

#include <QString>

namespace wortava::importmdb {

// True when both names lead to one file.
bool sameFile(const QString& a, const QString& b);

// Puts the finished file at target: never over an existing one unless force, never half-written.
// Returns an exit code (Ok, TargetExists, CannotWrite) and says why on our error output.
int install(const QString& temp, const QString& target, bool force);

} // namespace wortava::importmdb
