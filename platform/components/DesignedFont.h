#pragma once
// The window's designed font, "MS Sans Serif" at 8 point (11 pixels at 96 pixels per inch),
// on any machine: where the system lacks that face, Wine's outline version of it (Debian's
// fonts-wine), which keeps its metrics, is loaded for the program; failing that, faces of
// the classic Windows sans metrics stand in for it.
#include <QFont>

QFont DesignedFont();
