#include "platform/components/DesignedFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <utility>

namespace {

constexpr const char* DesignedFamily = "MS Sans Serif";

// Debian's fonts-wine puts them outside the system's font folders: the designed face as Wine
// ships it (bitmaps of 13, 16 and 20 pixels in a TrueType file), and Tahoma, the outline face
// that took its place on later systems. scripts/package.sh checks that the package depends on
// whatever provides the files named here.
constexpr const char* DesignedFontFiles[][2] = {
    {"MS Sans Serif", "/usr/share/wine/fonts/ms_sans_serif.ttf"},
    {"Tahoma", "/usr/share/wine/fonts/tahoma.ttf"},
};

void ProvideDesignedFamily()
{
    static bool provided = false;
    if (std::exchange(provided, true))
        return;
    const QStringList families = QFontDatabase::families();
    for (const auto& [family, file] : DesignedFontFiles)
        if (!families.contains(QLatin1String(family)) && QFile::exists(QLatin1String(file)))
            QFontDatabase::addApplicationFont(QLatin1String(file));
    // Nearest first: the same face under its later name, then the faces of the same design
    // era, then Arial's metrics (Liberation Sans), a little wider.
    QFont::insertSubstitutions(QLatin1String(DesignedFamily),
                               {"Microsoft Sans Serif", "Tahoma", "Arial", "Liberation Sans", "Nimbus Sans"});
}

}  // namespace

QFont DesignedFont()
{
    ProvideDesignedFamily();
    QFont font{QString::fromLatin1(DesignedFamily)};
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // A bitmap face is drawn from its strikes, unscaled: on a scaled display its glyphs keep
    // their size while their places grow with the scale, and "Set Time" reads "S et T i m e".
    // There an outline face stands in (the substitutes above, Tahoma first), drawn at the scale.
    if (qGuiApp && !qFuzzyCompare(qGuiApp->devicePixelRatio(), 1.0))
        font.setStyleStrategy(QFont::ForceOutline);
    return font;
}
