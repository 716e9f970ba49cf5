// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/PictureLookup.h"

#include <QDir>
#include <QFileInfo>

namespace wortava::pictures {

// Turns picture names into files and file names into picture names, with one ordered list of
// endings behind both directions. Looking up tries the endings in turn and takes the first file
// that exists; a name without a match can then be put into words for the teacher without touching
// the disk again. Copying in first reduces a name to plain characters, then numbers it until no
// existing file gets in its way. The order of the list decides which file wins, so changing it
// changes both the lookup and the numbering.
const QStringList& questionPictureEndings() {
    static const QStringList endings{QStringLiteral(".wmf"), QStringLiteral(".svg"), QStringLiteral(".png"),
                                     QStringLiteral(".jpg"), QStringLiteral(".jpeg")};
    return endings;
}

bool isPlainPictureName(const QString& name) {
    // Only a name that is exactly ".." is refused; "a..b" passes, since without a separator it
    // cannot leave the folder.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(u'\0')) && name != QLatin1String("..");
}

PictureFile findQuestionPicture(const QString& pictureFolder, const QString& name) {
    const QDir folder(pictureFolder);
    for (const QString& ending : questionPictureEndings()) {
        const QString path = folder.filePath(name + ending);
        if (isPlainPictureName(name) && QFileInfo::exists(path))
            return {path, QStringLiteral("bilder/") + name + ending, true};
    }
    // The fallback carries the name unchecked, even one that is not plain, so callers must look at
    // `found` before they trust `path`.
    const QString& first = questionPictureEndings().front();
    return {folder.filePath(name + first), QStringLiteral("bilder/") + name + first, false};
}

QString missingPictureReason(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("Kein Bildname eingetragen");
    if (!isPlainPictureName(name))
        return QStringLiteral("Bildname ohne Ordner eintragen (kein / \\ oder ..)");
    // "Hund.PNG" gives the advice to enter "Hund"; the size check keeps a bare ".png" from leading
    // to an empty suggestion.
    for (const QString& ending : questionPictureEndings())
        if (name.endsWith(ending, Qt::CaseInsensitive) && name.size() > ending.size())
            return QStringLiteral("Bildname ohne Endung eintragen: „%1“ statt „%2“")
                .arg(name.left(name.size() - ending.size()), name);
    return QStringLiteral("bilder/%1.wmf fehlt (auch .svg, .png, .jpg)").arg(name);
}

QString cleanPictureBaseName(const QString& baseName) {
    QString out;
    for (const QChar c : baseName.toLower()) {
        switch (c.unicode()) {
        case u'ä':
            out += QLatin1String("ae");
            continue;
        case u'ö':
            out += QLatin1String("oe");
            continue;
        case u'ü':
            out += QLatin1String("ue");
            continue;
        case u'ß':
            out += QLatin1String("ss");
            continue;
        default:
            break;
        }
        // Other accents fall away (é -> e); anything else that is not a plain letter or digit is a "_".
        const QString plain = QString(c).normalized(QString::NormalizationForm_D);
        // Decomposition puts the base letter first and its accents after it, so the front
        // character is the letter alone.
        const QChar base = plain.isEmpty() ? c : plain.front();
        if ((base >= u'a' && base <= u'z') || (base >= u'0' && base <= u'9') || base == u'-')
            out += base;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    // Trimming comes after the loop because leading and trailing signs have become "_" by then:
    // "Über Hund!" gives "ueber_hund_", then "ueber_hund".
    while (out.startsWith(QLatin1Char('_')) || out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('_')) || out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("bild") : out.left(64);
}

QString freePictureBaseName(const QString& pictureFolder, const QString& baseName, const QString& ending,
                            const std::function<bool(const QString& existing)>& mayReuse) {
    const QDir folder(pictureFolder);
    // A file of the same name in a format the quiz looks for first would hide the new picture.
    const auto hiddenBy = [&](const QString& b) {
        // For ".png", an existing hund.svg hides the new picture, while hund.jpg does not, as the
        // loop stops at ".png".
        for (const QString& e : questionPictureEndings()) {
            if (e == ending)
                break;
            if (QFileInfo::exists(folder.filePath(b + e)))
                return true;
        }
        if (!mayReuse)
            return false;
        // Without a teacher to ask, the new picture must not hide one of a later ending either.
        for (const QString& e : questionPictureEndings())
            if (e != ending && QFileInfo::exists(folder.filePath(b + e)))
                return true;
        // `mayReuse` is asked only about a file that exists.
        const QString same = folder.filePath(b + ending);
        return QFileInfo::exists(same) && !mayReuse(same);
    };
    const QString clean = cleanPictureBaseName(baseName);
    QString base = clean;
    // The numbers start at 2 and end at "-999", which is returned without a further check.
    for (int n = 2; hiddenBy(base) && n < 1000; ++n)
        base = clean + QLatin1Char('-') + QString::number(n);
    return base;
}

} // namespace wortava::pictures
