#include "platform/components/DesignedFont.h"

#include <QFile>
#include <QFontDatabase>

#include <utility>

namespace {

constexpr const char* DesignedFamily = "MS Sans Serif";

// Where Debian's fonts-wine puts the face (it stays outside the system's font folders).
constexpr const char* DesignedFontFiles[] = {"/usr/share/wine/fonts/ms_sans_serif.ttf"};

void ProvideDesignedFamily()
{
    static bool provided = false;
    if (std::exchange(provided, true))
        return;
    if (!QFontDatabase::families().contains(QLatin1String(DesignedFamily))) {
        for (const char* file : DesignedFontFiles)
            if (QFile::exists(QLatin1String(file)) && QFontDatabase::addApplicationFont(QLatin1String(file)) >= 0)
                break;
    }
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
    return font;
}
