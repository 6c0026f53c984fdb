#pragma once
// The window's designed font, "MS Sans Serif" at 8 point (11 pixels at 96 pixels per inch),
// on any machine: where the system lacks that face, Wine's version of it (Debian's fonts-wine,
// the designed bitmaps with their metrics) is loaded for the program; on a scaled display,
// and failing that face, outline faces of the classic Windows sans metrics stand in for it.
#include <QFont>

QFont DesignedFont();
