#pragma once
// Small texts the plot writes and the data window shares: tooltips that show names literally.
#include <QString>

#include <cstdint>

// `text` as a tooltip shows it literally, even when it holds something like markup.
QString PlainTip(const QString& text);

// "1 d 02:03:04.250", "-00:00:20.000": a time between two moments, to the millisecond.
QString GapText(int64_t milliseconds);

// "Time in Europe/Berlin": the time axis's title.
QString TimeAxisLabel(const class DisplayZone& zone);
