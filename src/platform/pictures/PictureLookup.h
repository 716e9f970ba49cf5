// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace wortava::pictures {

// The endings a question picture is looked up with, in this order: the metafile first, as always.
const QStringList& questionPictureEndings();

// A name with a folder part (either separator, as the pictures come from Windows), a ".." or a NUL would
// reach outside "bilder" or name another file: it names no question picture.
bool isPlainPictureName(const QString& name);

struct PictureFile {
    QString path;  // the file to draw; without a match the metafile's path
    QString shown; // as a teacher sees it: "bilder/hund.svg"
    bool found = false;
};

// The first of <name>.wmf, .svg, .png, .jpg, .jpeg in `pictureFolder` that exists. An existing .wmf is
// the one, whether it can be drawn or not: a broken metafile never falls back to another file. A name
// that is not plain finds nothing.
PictureFile findQuestionPicture(const QString& pictureFolder, const QString& name);

// Why a picture name gives no file, in a short German line ("bilder/hund.wmf fehlt …").
QString missingPictureReason(const QString& name);

// The clean file name a picture is copied into bilder/ under: lower case, umlauts spelt out, no blanks.
QString cleanPictureBaseName(const QString& baseName);

// The name a picture file `baseName` + `ending` (".png", lower case) is copied into `pictureFolder`
// under: its clean name, or "<clean>-2", "-3" … while a file of that name in an ending the quiz looks
// for first would hide it. A file of the returned name and ending may exist already. When `mayReuse` is
// given (nobody to ask), so does a file of the name in any other ending, and one of the same ending
// that `mayReuse` refuses (called with the file's path).
QString freePictureBaseName(const QString& pictureFolder, const QString& baseName, const QString& ending,
                            const std::function<bool(const QString& existing)>& mayReuse = {});

} // namespace wortava::pictures
