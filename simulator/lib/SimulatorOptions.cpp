/*
 * Builds the data sets for a fresh connection, never more than the memory holds; each carries the
 * number sent and its own place counted from 1.
 */
#include "simulator/lib/SimulatorOptions.h"

#include <algorithm>

#include "simulator/lib/SimulatorPackets.h"

QList<QByteArray> DataSetsOnConnect(const SimulatorOptions& options)
{
    const quint32 count = std::min(options.dataSetsOnConnect, options.recordCount);
    QList<QByteArray> dataSets;
    for (quint32 i = 0; i < count; ++i)
        dataSets << SimulatorPackets::makeDataSet(
            i, count, i + 1, SimulatorPackets::recordTime(options.firstRecordSecs, options.recordIntervalSecs, i));
    return dataSets;
}
