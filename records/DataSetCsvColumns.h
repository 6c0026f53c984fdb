#pragma once
// The columns of the CSV of data sets, made from the data set's layout: each value in the
// layout's order, TimeSecs followed by its time as UTC and as local time and the UTC offset of
// that local time, and each field of bits followed by its hexadecimal text as the log shows it.
// The header, the rows and the reader all walk this one list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/DataSetLayout.h"

enum class CsvColumnKind : uint8_t { Value, TimeUtc, TimeLocal, UtcOffset, Hex };

struct CsvColumn {
    CsvColumnKind kind = CsvColumnKind::Value;
    size_t field = 0;  // the layout's value the column holds or shows
};

namespace DataSetCsvColumnsDetail {
template <typename Add>
constexpr void ListColumns(Add&& add)
{
    for (size_t field = 0; field < DataSetValueCount; ++field) {
        add(CsvColumn{CsvColumnKind::Value, field});
        if (field == TimeSecsField) {
            add(CsvColumn{CsvColumnKind::TimeUtc, field});
            add(CsvColumn{CsvColumnKind::TimeLocal, field});
            add(CsvColumn{CsvColumnKind::UtcOffset, field});
        }
        if (DataSetLayout[field].bits)
            add(CsvColumn{CsvColumnKind::Hex, field});
    }
}

constexpr size_t CountColumns()
{
    size_t count = 0;
    ListColumns([&count](const CsvColumn&) { ++count; });
    return count;
}

template <size_t Count>
constexpr std::array<CsvColumn, Count> MakeColumns()
{
    std::array<CsvColumn, Count> columns{};
    size_t at = 0;
    ListColumns([&](const CsvColumn& column) { columns[at++] = column; });
    return columns;
}
}  // namespace DataSetCsvColumnsDetail

inline constexpr size_t CsvColumnCount = DataSetCsvColumnsDetail::CountColumns();
inline constexpr std::array<CsvColumn, CsvColumnCount> CsvColumns =
    DataSetCsvColumnsDetail::MakeColumns<CsvColumnCount>();

// The column's name in the header: "Outputs", "OutputsHex", "TimeUtc".
std::string CsvColumnName(const CsvColumn& column);
