#pragma once
// Small texts the plot writes and the data window shares: tooltips that show names literally.
#include <QString>

#include <cstdint>

// `text` as a tooltip shows it literally, even when it holds something like markup.
QString PlainTip(const QString& text);

// "Time in Europe/Berlin": the time axis's title.
QString TimeAxisLabel(const class DisplayZone& zone);
