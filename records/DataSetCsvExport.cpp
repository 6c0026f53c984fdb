/*
 * Streams a table as CSV text: rows gather in one string, which goes to the device each time it
 * reaches the block size.
 */
#include "records/DataSetCsvExport.h"

#include "records/AtomicSave.h"

namespace {

// Rows are handed to the device in blocks of about this size.
constexpr size_t BlockBytes = 256 * 1024;

}  // namespace

char LocaleCsvSeparator(const QLocale& locale)
{
    return locale.decimalPoint() == QLatin1String(",") ? ';' : ',';
}

bool WriteDataSetsCsv(const DataSetTable& table, QIODevice& device, char separator)
{
    std::string block = DataSetCsvHeader(separator);
    block.reserve(BlockBytes + 512);
    for (size_t i = 0; i < table.Size(); ++i) {
        AppendDataSetCsvRow(table.Row(i), table.UtcOffset(i), block, separator);
        if (block.size() >= BlockBytes) {
            if (!WriteAll(device, block))
                return false;
            block.clear();
        }
    }
    // Sends what is left over; for an empty table that is the header alone.
    return WriteAll(device, block);
}
