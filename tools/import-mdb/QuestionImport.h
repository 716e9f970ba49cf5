// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "JetReader.h"

#include <QString>
#include <QStringList>
#include <array>

namespace wortava::jet {

struct TableSummary {
    QString sourceName;
    int rows = 0;
    int newKeys = 0;      // rows whose key was missing, not a whole number or taken twice
    bool keyOrder = true; // stored order was ascending in the key, so the program shows it unchanged
    QStringList ignoredColumns;
};

// Copies the three question tables into the SQLite question store at storePath, an existing empty file.
// Throws ReadError; the caller discards the file then.
std::array<TableSummary, 3> importQuestionTables(const JetReader& reader, const QString& storePath);

} // namespace wortava::jet
