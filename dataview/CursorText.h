#pragma once
// The lines of text under the chart's plots for the cursors: every value of the data set at
// the first cursor, and with the second the time between the two and how much each counter
// and error counter changed. Counters in the channels' names, scale and units, as the table
// shows them; a channel set not to be shown is left out; the bit fields in hexadecimal.
#include <QString>

#include <string>

#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

// "Data set 3: 2010-05-01T03:00:20+02:00 +250 ms  Pump 1 runtime=2 h  CounterValue1=0 ...\n
// ErrorCounter0=0  ...  Outputs=0009  Inputs=0000  Alarms=00000001", the time in `zone` with
// its offset at that moment.
std::string CursorValuesText(const DataSetTable& table, size_t row, const DisplayZone& zone,
                             const ChannelSettings& channels);

// "B: data set 5: 2010-05-01T03:00:40+02:00 +250 ms  B-A: 00:00:30.500  Pump 1 runtime +0.5 h ...":
// the second cursor's row `rowB` against the first's `rowA`, `gap` seconds after it. A
// change is raw difference x scale (the offset cancels out).
std::string CursorDifferenceText(const DataSetTable& table, size_t rowA, size_t rowB, double gap,
                                 const DisplayZone& zone, const ChannelSettings& channels);

// "1 d 02:03:04.250", "-00:00:20.000": a time between two cursors.
QString GapText(double seconds);
