// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "QuestionTransfer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wortava::fragen {

struct PictureCopy {
    int copied = 0;       // files written
    int alreadyThere = 0; // the same file was there already
    QStringList missing;  // German lines naming the rows whose picture is not there
    QStringList renamed;  // German lines: a picture's name changed by the clean-name or clash rule
};

// Copies every picture the rows name (their first file in the quiz's order of endings) from
// `programPictures` into `targetFolder`/bilder under its own name. Rows are named by their position
// and question ("Datensatz 3 („Wie schreibt man …“)"). False with *error set when a file cannot be written.
bool exportPictures(const QList<Row>& rows, const QString& programPictures, const QString& targetFolder,
                    PictureCopy* result, QString* error);

// A row whose picture name has a folder part (or "..") is refused: false, *line its 1-based row, nothing
// copied.
// Otherwise copies each picture the rows name from `sourceFolder` into `programPictures` under the
// editor's clean name, "-2", "-3" … when another file there has that name or one the quiz would find
// first; an existing file of the same content is used as it is, a different one never replaced. The
// rows' "Bild" values are changed to the names copied to. A missing picture keeps its row as it is
// and is named in result->missing.
bool importPictures(QList<Row>& rows, const QString& sourceFolder, const QString& programPictures,
                    PictureCopy* result, QString* error, int* line);

// German lines naming each row whose picture the quiz would not find in `programPictures`.
QStringList missingPictures(const QList<Row>& rows, const QString& programPictures);

} // namespace wortava::fragen
