/*
 * Turns a table row back into a data set and formats it on demand, caching nothing.
 */
#include "download/DataSetLogLines.h"

#include "download/LogLines.h"

void DataSetLogLines::AppendBlockText(size_t row, std::string& out) const
{
    AppendDataSetLogText(table_.Row(row).ToDataSet(), table_.UtcOffset(row), out);
}

size_t DataSetLogLines::MaxLineLength() const
{
    return MaxDataSetLogLineLength;
}
