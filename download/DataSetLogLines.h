#pragma once
// The log's lines of the data sets in the table: each row is one block of the log, whose
// eighteen lines (from "-> receive LoggerDataSet" to the empty line after its values)
// are written only when the log needs them.
#include "platform/components/LogViewBlockSource.h"
#include "records/DataSetTable.h"

class DataSetLogLines : public LogViewBlockSource {
public:
    explicit DataSetLogLines(const DataSetTable& table) : table_(table) {}

    // Row `row`'s lines, shown with the UTC offset the table keeps for it.
    void AppendBlockText(size_t row, std::string& out) const override;
    size_t MaxLineLength() const override;

private:
    const DataSetTable& table_;
};
