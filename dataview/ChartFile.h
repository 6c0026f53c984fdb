#pragma once
// The chart of a whole download written to a file, without showing a window.
#include <QSize>
#include <QString>

#include <optional>
#include <string>

#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"
#include "records/Markers.h"

// The chart's file types by suffix: "png", "svg", "pdf"; false for any other.
bool IsChartFileName(const QString& path);

// "1200x800" as a size of 16..10000 pixels each way; nothing when it does not read so.
std::optional<QSize> ReadChartSize(const std::string& text);

// Writes the chart of every row of `table`, fitted, as the suffix says: the bits that never
// changed folded away, or, with `allBits`, a lane for every bit; titled with `device`, the
// range and the count as the data window's exports are, the channels named as `channels` say,
// the times in `zone` (by default the device's, as `channels` keep it), with `markers` drawn.
// Throws std::runtime_error naming the file and the cause.
void WriteChartFile(const DataSetTable& table, const QString& path, QSize size, bool allBits = false,
                    const QString& device = QString(), const ChannelSettings& channels = ChannelSettings(),
                    const std::optional<DisplayZone>& zone = std::nullopt, const std::vector<Marker>& markers = {});
