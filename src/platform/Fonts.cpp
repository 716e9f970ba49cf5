// SPDX-License-Identifier: EUPL-1.2
#include "platform/Fonts.h"

#include "platform/text/FontFaces.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>
#include <utility>

namespace wortava {

namespace {

QString g_msSansSerifFamily;
bool g_installed = false;
bool g_ownConfiguration = false;

// The start screen's faces (Liberation Serif and Sans), and the files of the system's
// configuration that decide how glyphs are hinted and smoothed, so that they look the same.
const char* const kStartFontDirs[] = {"/usr/share/fonts/truetype/liberation2",
                                      "/usr/share/fonts/truetype/liberation"};
const char* const kRenderingRules[] = {"10-hinting-slight.conf", "10-scale-bitmap-fonts.conf",
                                       "10-yes-antialias.conf", "11-lcdfilter-default.conf"};

} // namespace

void useStartFontConfiguration() {
    QByteArray xml = "<?xml version=\"1.0\"?><fontconfig>";
    bool found = false;
    for (const char* dir : kStartFontDirs)
        if (QDir(QString::fromLatin1(dir)).exists()) {
            xml += QByteArray("<dir>") + dir + "</dir>";
            found = true;
        }
    if (!found)
        return;
    for (const char* rule : kRenderingRules)
        xml += QByteArray("<include ignore_missing=\"yes\">/etc/fonts/conf.d/") + rule + "</include>";
    xml += "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
           "</fontconfig>";
    FcConfig* config = FcConfigCreate();
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()), FcFalse) &&
        FcConfigBuildFonts(config) && FcConfigSetCurrent(config))
        g_ownConfiguration = true;
    FcConfigDestroy(config); // the current configuration keeps its own reference
}

void useSystemFontConfiguration() {
    if (!std::exchange(g_ownConfiguration, false))
        return;
    FcConfig* system = FcInitLoadConfigAndFonts();
    if (!system)
        return;
    FcConfigSetCurrent(system);
    FcConfigDestroy(system);
    // Qt reads the font list once; dropping an application font is its public way to have it
    // read anew, from the configuration now current.
    for (const char* dir : kStartFontDirs) {
        const QString probe =
            QDir(QString::fromLatin1(dir)).filePath(QStringLiteral("LiberationSans-Regular.ttf"));
        const int id = QFile::exists(probe) ? QFontDatabase::addApplicationFont(probe) : -1;
        if (id >= 0) {
            QFontDatabase::removeApplicationFont(id);
            break;
        }
    }
}

void installFontSubstitutes() {
    if (g_installed)
        return;
    g_installed = true;
    // Its strikes are drawn at the unscaled size: at a display scale above 1 the letters stand
    // apart and look blurred, while the outline face scales cleanly.
    if (qApp && qApp->devicePixelRatio() > 1.0)
        return;
    // Wine's bitmap face is the closest to the original dialog font; without it Liberation Sans
    // keeps the metrics near enough.
    const QString wineFont = QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf");
    if (QFile::exists(wineFont)) {
        const int id = QFontDatabase::addApplicationFont(wineFont);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            g_msSansSerifFamily = families.first();
    }
}

QFont windowsFont(const QString& face, double pointSize, bool bold) {
    // The dialog face is the installed bitmap face where there is one. It has no bold strikes and
    // Qt does not embolden bitmaps: bold text takes the outline stand-in of nearly the same metrics.
    const bool bitmap = !bold && !g_msSansSerifFamily.isEmpty() &&
                        face.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0;
    QFont font(bitmap ? g_msSansSerifFamily : localFace(face));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferMatch);
    // DejaVu Sans Bold runs about 3 % wider than Verdana Bold: without this, lines laid out for
    // Verdana lose their last word.
    if (bold && face.compare(QLatin1String("Verdana"), Qt::CaseInsensitive) == 0)
        font.setStretch(97);
    return font;
}

QFont dialogFont(bool bold) {
    return windowsFont(QStringLiteral("MS Sans Serif"), 8.25, bold);
}

} // namespace wortava
