#include "download/DataSetLogLines.h"

#include <vector>

#include "download/LogLines.h"

void DataSetLogLines::AppendBlockText(size_t row, std::string& out) const
{
    std::vector<std::string> lines;
    AppendDataSetLogLines(table_.Row(row).ToDataSet(), table_.UtcOffset(row), lines);
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
}

size_t DataSetLogLines::MaxLineLength() const
{
    return MaxDataSetLogLineLength;
}
