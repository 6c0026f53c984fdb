#pragma once
// The cursors' words: every value of the data set a cursor stands on, and between two of
// them the time and how much each counter and error counter changed, all taken from the two
// data sets themselves (never from where the mouse was). Counters in the channels' names,
// scale, decimals and units, as the table shows them; a channel set not to be shown is left
// out; the bit fields in hexadecimal.
#include <QString>

#include <cstdint>
#include <string>

#include "plot/PlotText.h"  // GapText
#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

// "Data set 3: 2010-05-01T03:00:20+02:00 +250 ms  Pump 1 runtime=2 h  CounterValue1=0 ...\n
// ErrorCounter0=0  ...  Outputs=0009  Inputs=0000  Alarms=00000001", the time in `zone` with
// its offset at that moment.
std::string CursorValuesText(const DataSetTable& table, size_t row, const DisplayZone& zone,
                             const ChannelSettings& channels);

// "B: data set 5: 2010-05-01T03:00:40+02:00 +250 ms  B-A: 00:00:30.500  Pump 1 runtime +0.5 h ...":
// the second cursor's row `rowB` against the first's `rowA`, the time in `zone`. A change
// is raw difference x scale (the offset cancels out).
std::string CursorDifferenceText(const DataSetTable& table, size_t rowA, size_t rowB, const DisplayZone& zone,
                                 const ChannelSettings& channels);

// Milliseconds from the data set in `rowA` to the one in `rowB`, exact (negative when B is
// earlier). The logger's seconds wrap in 32 bits; two data sets are taken the short way round.
int64_t MillisecondsApart(const DataSetTable& table, size_t rowA, size_t rowB);

// "2010-05-01T03:00:20+02:00 +250 ms": a data set's time in `zone` as the cursors write it.
std::string CursorTimeText(const DataSetTable& table, size_t row, const DisplayZone& zone);
