// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace wortava::fragen {

// "sicherungen" and "wiederherstellen DATUM": the exit code, or nullopt when `words` is neither.
// A wrong number of words is a usage error (exit 2, with `usage` called).
std::optional<int> runBackupCommand(const QString& database, const QStringList& words,
                                    const std::function<int(const QString&)>& usage);

} // namespace wortava::fragen
