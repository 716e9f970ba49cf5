#pragma once

#include "ClassResults.h"

#include <QByteArray>

namespace wortava::auswertung {

// UTF-8 with a byte-order mark, ';' and a decimal comma: what a spreadsheet with German settings
// opens without an import dialog.
QByteArray classCsv(const ClassResults& results);
QByteArray questionsCsv(const ClassResults& results);

// One self-contained page: no scripts, nothing loaded from elsewhere, charts as inline SVG.
QByteArray reportHtml(const ClassResults& results, const QString& folderShown, const QDateTime& made);

QString htmlEscape(const QString& text);
// Shares as percent with one decimal and a comma ("84,2"); empty when nothing was answered.
QString germanPercent(int part, int whole);

} // namespace wortava::auswertung
