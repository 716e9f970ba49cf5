// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "ClassResults.h"
#include "Thumbnails.h"

#include <QByteArray>

namespace wortava::auswertung {

// UTF-8 with a byte-order mark, ';' and a decimal comma: what a spreadsheet with German settings
// opens without an import dialog.
QByteArray classCsv(const ClassResults& results);
QByteArray questionsCsv(const ClassResults& results);
// Rounds and right answers per week for each pupil and topic and for the class, undated rounds as
// "ohne Datum".
QByteArray weeksCsv(const ClassResults& results);

// The spelling questions' pictures for the report: which pictures a question shows, and each picture
// once as a thumbnail. Without a database the names are unknown (`names` empty, `fromDatabase` false).
struct ReportPictures {
    bool fromDatabase = false;
    QString folderShown;
    QMap<QString, QStringList> names; // by questionKey()
    QHash<QString, Thumbnail> thumbnails;
};

// One self-contained page: no scripts, nothing loaded from elsewhere, charts as inline SVG, pictures
// embedded once each and shown by reference. `sheets` (pupil -> file name beside the page) adds a link
// to each pupil's practice sheet.
QByteArray reportHtml(const ClassResults& results, const QString& folderShown, const QDateTime& made,
                      const ReportPictures* pictures = nullptr,
                      const QMap<QString, QString>* sheets = nullptr);

QString htmlEscape(const QString& text);
// Shares as percent with one decimal and a comma ("84,2"); empty when nothing was answered.
QString germanPercent(int part, int whole);

} // namespace wortava::auswertung
