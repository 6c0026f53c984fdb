#pragma once
// A data set's 16 values, described once: their order, their names as the CSV, the log and the
// channel ids spell them, their columns in the archive and their widths. Whatever lists, writes,
// reads or binds the values one by one walks this table instead of naming the fields, so that
// the table of data sets, the CSV and the archive cannot come to disagree about them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "protocol/Packets.h"

enum class DataSetValueWidth : uint8_t { U16, U32 };

struct DataSetField {
    std::string_view name;    // "CounterValue0": the CSV header's, the log's and the channel ids' spelling
    std::string_view column;  // "counter_value0": the archive's
    DataSetValueWidth width;
    bool bits;      // a field of bits (Outputs, Inputs, Alarms), which is shown in hexadecimal too
    size_t offset;  // where DataSetValues holds it
};

inline constexpr size_t DataSetValueCount = 16;

// In the order of the packet, of the archive's columns and of the CSV's value columns.
inline constexpr std::array<DataSetField, DataSetValueCount> DataSetLayout{{
    {"MaxCount", "max_count", DataSetValueWidth::U32, false, offsetof(DataSetValues, MaxCount)},
    {"ProcessCount", "process_count", DataSetValueWidth::U32, false, offsetof(DataSetValues, ProcessCount)},
    {"TimeSecs", "time_secs", DataSetValueWidth::U32, false, offsetof(DataSetValues, TimeSecs)},
    {"TimeMSecs", "time_msecs", DataSetValueWidth::U32, false, offsetof(DataSetValues, TimeMSecs)},
    {"Outputs", "outputs", DataSetValueWidth::U16, true, offsetof(DataSetValues, Outputs)},
    {"Inputs", "inputs", DataSetValueWidth::U16, true, offsetof(DataSetValues, Inputs)},
    {"Alarms", "alarms", DataSetValueWidth::U32, true, offsetof(DataSetValues, Alarms)},
    {"CounterValue0", "counter_value0", DataSetValueWidth::U32, false, offsetof(DataSetValues, CounterValue) + 0},
    {"CounterValue1", "counter_value1", DataSetValueWidth::U32, false, offsetof(DataSetValues, CounterValue) + 4},
    {"CounterValue2", "counter_value2", DataSetValueWidth::U32, false, offsetof(DataSetValues, CounterValue) + 8},
    {"CounterValue3", "counter_value3", DataSetValueWidth::U32, false, offsetof(DataSetValues, CounterValue) + 12},
    {"CounterValue4", "counter_value4", DataSetValueWidth::U32, false, offsetof(DataSetValues, CounterValue) + 16},
    {"CounterValue5", "counter_value5", DataSetValueWidth::U32, false, offsetof(DataSetValues, CounterValue) + 20},
    {"ErrorCounter0", "error_counter0", DataSetValueWidth::U32, false, offsetof(DataSetValues, ErrorCounter) + 0},
    {"ErrorCounter1", "error_counter1", DataSetValueWidth::U32, false, offsetof(DataSetValues, ErrorCounter) + 4},
    {"ErrorCounter2", "error_counter2", DataSetValueWidth::U32, false, offsetof(DataSetValues, ErrorCounter) + 8},
}};

constexpr size_t DataSetValueBytes(DataSetValueWidth width)
{
    return width == DataSetValueWidth::U16 ? 2 : 4;
}

constexpr uint32_t DataSetValueMaximum(DataSetValueWidth width)
{
    return width == DataSetValueWidth::U16 ? 0xFFFFu : 0xFFFFFFFFu;
}

namespace DataSetLayoutDetail {
// Each field starts where the one before ends and the last ends with the struct: the table
// holds every value of DataSetValues once, in its order, at its width.
constexpr bool CoversDataSetValues()
{
    size_t next = 0;
    for (const DataSetField& field : DataSetLayout) {
        if (field.offset != next)
            return false;
        next += DataSetValueBytes(field.width);
    }
    return next == sizeof(DataSetValues);
}
}  // namespace DataSetLayoutDetail
static_assert(std::has_unique_object_representations_v<DataSetValues>, "DataSetValues has padding");
static_assert(DataSetLayoutDetail::CoversDataSetValues(), "DataSetLayout does not match DataSetValues");

// The index of the field named `name`; a name of no field fails to compile where the index is
// a constant.
constexpr size_t DataSetFieldIndex(std::string_view name)
{
    for (size_t i = 0; i < DataSetLayout.size(); ++i)
        if (DataSetLayout[i].name == name)
            return i;
    throw std::invalid_argument("no value of a data set has that name");
}

// The fields the program reads for their meaning besides their place in the table.
inline constexpr size_t ProcessCountField = DataSetFieldIndex("ProcessCount");
inline constexpr size_t TimeSecsField = DataSetFieldIndex("TimeSecs");
inline constexpr size_t TimeMSecsField = DataSetFieldIndex("TimeMSecs");

// The value of `field` in a packet's or a row's values.
inline uint32_t DataSetValueOf(const DataSetValues& values, const DataSetField& field)
{
    const auto* at = reinterpret_cast<const unsigned char*>(&values) + field.offset;
    if (field.width == DataSetValueWidth::U16) {
        uint16_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Sets `field`; a value beyond its width is cut to it (DataSetValueMaximum tells the range).
inline void SetDataSetValue(DataSetValues& values, const DataSetField& field, uint32_t value)
{
    auto* at = reinterpret_cast<unsigned char*>(&values) + field.offset;
    if (field.width == DataSetValueWidth::U16) {
        const auto narrow = static_cast<uint16_t>(value);
        std::memcpy(at, &narrow, sizeof narrow);
        return;
    }
    std::memcpy(at, &value, sizeof value);
}

namespace DataSetLayoutDetail {
template <typename Visit, size_t... Index>
constexpr void VisitEach(Visit& visit, std::index_sequence<Index...>)
{
    (visit(std::integral_constant<size_t, Index>{}), ...);
}
}  // namespace DataSetLayoutDetail

// Calls visit(index) for every index of `Count`, in order, each a std::integral_constant: the
// loop is unrolled and a table entry read with it is a constant, so the rows of a download
// are walked as fast as code that names every field.
template <size_t Count, typename Visit>
constexpr void ForEachIndex(Visit&& visit)
{
    DataSetLayoutDetail::VisitEach(visit, std::make_index_sequence<Count>{});
}

// visit(value) for each value of `values` in the layout's order.
template <typename Visit>
void ForEachDataSetValue(const DataSetValues& values, Visit&& visit)
{
    ForEachIndex<DataSetValueCount>([&](auto field) { visit(DataSetValueOf(values, DataSetLayout[field])); });
}
