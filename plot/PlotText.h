#pragma once
// Small texts the plot writes and the data window shares: the zone of the local time the
// time axis shows, and tooltips that show names literally.
#include <QString>

#include <cstdint>

// "UTC+02:00", "UTC-05:00".
QString ZoneText(int32_t utcOffset);

// `text` as a tooltip shows it literally, even when it holds something like markup.
QString PlainTip(const QString& text);
