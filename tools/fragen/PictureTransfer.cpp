// SPDX-License-Identifier: EUPL-1.2
#include "PictureTransfer.h"

#include "platform/pictures/PictureLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace wortava::fragen {

namespace {

// Copies the pictures named in question rows between the program's picture folder and an exchange
// folder, and lists the rows whose picture cannot be found. Each pass walks the rows in order and
// keeps a hash of the names already handled, so a shared picture is looked up once but reported
// for every row that lacks it. Counts and messages gather in PictureCopy; a false return means
// *error holds the reason. Import also rewrites the picture values in the rows, so it has to run
// before the rows are stored.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024; // as the editor copies
constexpr int kBild = 4;                              // in kVisibleColumns

QString rowName(const QList<Row>& rows, qsizetype i) {
    QString question = rows[i].values[0].value_or(QString()).simplified();
    // A question of 41 characters is cut to 39 plus the ellipsis, so the quoted part never exceeds
    // 40.
    if (question.size() > 40)
        question = question.left(39) + QStringLiteral("…");
    // The number is filled in first and the question last, so a question that itself contains "%1"
    // or "%2" is not taken for a placeholder.
    return QStringLiteral("Datensatz %1 („%2“)").arg(i + 1).arg(question);
}

std::optional<QByteArray> readPicture(const QString& path, QString* error) {
    QFile in(path);
    // A file that does not exist has size 0 here, passes, and is then refused by open() with the
    // system's reason.
    if (QFileInfo(path).size() > kMaxPictureBytes) {
        *error = QStringLiteral("„%1“ ist größer als 64 MB.").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                     .arg(QDir::toNativeSeparators(path), in.errorString());
        return std::nullopt;
    }
    return in.read(kMaxPictureBytes + 1);
}

bool writePicture(const QString& path, const QByteArray& bytes, QString* error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                     .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a short write
    // or a full disk leaves an existing picture under this name as it was.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    *error = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                 .arg(QDir::toNativeSeparators(path), out.errorString());
    return false;
}

bool sameContent(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Comparing sizes first avoids reading a file that cannot match. A missing file also reports
    // size 0, but open() then fails, so it never equals an empty picture.
    return QFileInfo(path).size() == bytes.size() && f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

// The file a row's picture name finds, with its ending as it is on disk.
std::optional<QFileInfo> pictureFile(const QString& folder, const QString& name) {
    const pictures::PictureFile file = pictures::findQuestionPicture(folder, name);
    // A folder that happens to carry the picture's name is treated as not found.
    if (!file.found || !QFileInfo(file.path).isFile())
        return std::nullopt;
    return QFileInfo(file.path);
}

} // namespace

bool exportPictures(const QList<Row>& rows, const QString& programPictures, const QString& targetFolder,
                    PictureCopy* result, QString* error) {
    // Nothing is created yet: writePicture makes "bilder" with the first picture, so an export
    // without pictures leaves no empty folder.
    const QDir target(QDir(targetFolder).filePath(QStringLiteral("bilder")));
    QHash<QString, bool> done; // name -> found
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = rows[i].values[kBild].value_or(QString());
        if (name.isEmpty())
            continue;
        // The name came up in an earlier row. Its picture is not copied again, but a missing one
        // is reported for this row too.
        if (const auto it = done.constFind(name); it != done.constEnd()) {
            if (!*it)
                result->missing.append(rowName(rows, i) + QStringLiteral(": ") +
                                       pictures::missingPictureReason(name));
            continue;
        }
        // A name with a folder part is never looked up, so it cannot reach outside the picture
        // folder; it counts as missing.
        const std::optional<QFileInfo> file =
            pictures::isPlainPictureName(name) ? pictureFile(programPictures, name) : std::nullopt;
        done.insert(name, file.has_value());
        if (!file) {
            result->missing.append(rowName(rows, i) + QStringLiteral(": ") +
                                   pictures::missingPictureReason(name));
            continue;
        }
        const std::optional<QByteArray> bytes = readPicture(file->filePath(), error);
        if (!bytes || !writePicture(target.filePath(file->fileName()), *bytes, error))
            return false;
        // Counts different names, not rows: three rows sharing one picture add 1.
        ++result->copied;
    }
    return true;
}

bool importPictures(QList<Row>& rows, const QString& sourceFolder, const QString& programPictures,
                    PictureCopy* result, QString* error, int* line) {
    // All names are checked before the first copy, so a bad name in the last row cannot leave
    // pictures of earlier rows behind.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = rows[i].values[kBild].value_or(QString());
        if (!name.isEmpty() && !pictures::isPlainPictureName(name)) {
            *line = int(i + 1);
            *error =
                QStringLiteral("%1: Der Bildname „%2“ enthält einen Ordner (/, \\ oder ..); ein Bild muss "
                               "in bilder/ selbst liegen.")
                    .arg(rowName(rows, i), name);
            return false;
        }
    }
    QHash<QString, std::optional<QString>> copiedAs; // picture name -> name in bilder/, nullopt when missing
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A reference, so the assignment at the end of the loop changes the caller's row.
        std::optional<QString>& bild = rows[i].values[kBild];
        const QString name = bild.value_or(QString());
        if (name.isEmpty())
            continue;
        auto it = copiedAs.constFind(name);
        if (it == copiedAs.constEnd()) {
            std::optional<QString> as;
            if (const std::optional<QFileInfo> file = pictureFile(sourceFolder, name)) {
                const std::optional<QByteArray> bytes = readPicture(file->filePath(), error);
                if (!bytes)
                    return false;
                // The ending is written in lower case: "Haus.JPG" is stored with ".jpg".
                const QString ending = QLatin1Char('.') + file->suffix().toLower();
                // A different picture of that name is never replaced: the new one gets the next number.
                const QString base = pictures::freePictureBaseName(
                    programPictures, name, ending,
                    [&](const QString& existing) { return sameContent(existing, *bytes); });
                const QString target = QDir(programPictures).filePath(base + ending);
                // An existing target means sameContent accepted it, so the file is used without
                // being written again.
                if (QFileInfo::exists(target)) {
                    ++result->alreadyThere;
                } else {
                    if (!writePicture(target, *bytes, error))
                        return false;
                    ++result->copied;
                }
                if (base != name)
                    result->renamed.append(QStringLiteral("Bild „%1“ heißt jetzt „%2“").arg(name, base));
                as = base;
            }
            it = copiedAs.insert(name, as);
        }
        // Rows sharing a name all get the same new one; a missing picture leaves the row's value
        // untouched.
        if (*it)
            bild = **it;
        else
            result->missing.append(
                rowName(rows, i) + QStringLiteral(": ") +
                pictures::missingPictureReason(name).replace(
                    QStringLiteral("bilder/"), QDir::toNativeSeparators(sourceFolder) + QLatin1Char('/')));
    }
    return true;
}

QStringList missingPictures(const QList<Row>& rows, const QString& programPictures) {
    QStringList lines;
    QHash<QString, bool> found;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = rows[i].values[kBild].value_or(QString());
        if (name.isEmpty())
            continue;
        auto it = found.constFind(name);
        // The lookup touches the disk, so its answer is kept for later rows with the same name.
        if (it == found.constEnd())
            it = found.insert(name, pictures::isPlainPictureName(name) &&
                                        pictureFile(programPictures, name).has_value());
        if (!*it)
            lines.append(rowName(rows, i) + QStringLiteral(": ") + pictures::missingPictureReason(name));
    }
    return lines;
}

} // namespace wortava::fragen
