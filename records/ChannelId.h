#pragma once
// The stable id of a channel of a data set: a counter, an error counter or one bit of the
// outputs, inputs or alarms. Written as the CSV header and the chart name them
// ("CounterValue0", "ErrorCounter2", "Outputs.3", "Inputs.15", "Alarms.31"); names, units
// and scale are display attributes kept against this id, never keys themselves.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/DataSetLayout.h"
#include "records/DataSetTable.h"

struct ChannelId {
    enum class Kind { Counter, ErrorCounter, Output, Input, Alarm };
    Kind kind = Kind::Counter;
    int index = 0;

    // How many channels of a kind a data set has: 6, 3, 16, 16, 32.
    static int CountOf(Kind kind);
    // The id's text, as above.
    std::string Text() const;
    // Exactly one of the texts above (no blanks, no leading zeros, case as written);
    // nothing for any other text.
    static std::optional<ChannelId> Parse(std::string_view text);

    bool IsBit() const { return kind == Kind::Output || kind == Kind::Input || kind == Kind::Alarm; }
    // The channel's raw value in a data set: the counter, or the bit (0 or 1).
    // Inline: the chart reads it for every transition while it builds and draws its levels.
    uint32_t RawValue(const DataSetRecord& row) const;
    // 0..72 in the order of AllChannels().
    int Ordinal() const;

    bool operator==(const ChannelId& other) const { return kind == other.kind && index == other.index; }
    bool operator!=(const ChannelId& other) const { return !(*this == other); }
    bool operator<(const ChannelId& other) const { return Ordinal() < other.Ordinal(); }
};

// Where the data set's layout holds the channels of a kind: counters are the values named
// the stem and their index ("CounterValue" 0..5), bits are the bits of the value named the
// stem ("Outputs", 16 bits).
struct ChannelKindLayout {
    ChannelId::Kind kind;
    std::string_view stem;
    size_t field;  // the layout's index of the first counter, or of the bits
    int count;
};

namespace ChannelIdDetail {
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The values named the stem and one digit, which must follow each other from 0 on.
constexpr ChannelKindLayout Counters(ChannelId::Kind kind, std::string_view stem)
{
    ChannelKindLayout layout{kind, stem, DataSetValueCount, 0};
    for (size_t i = 0; i < DataSetValueCount; ++i) {
        const std::string_view name = DataSetLayout[i].name;
        if (name.size() != stem.size() + 1 || name.substr(0, stem.size()) != stem || !IsDigit(name.back()))
            continue;
        if (layout.count == 0)
            layout.field = i;
        if (i != layout.field + static_cast<size_t>(layout.count) || name.back() - '0' != layout.count)
            throw std::invalid_argument("the counters of a channel kind are not numbered in order");
        ++layout.count;
    }
    if (layout.count == 0)
        throw std::invalid_argument("no value of a data set has that stem");
    return layout;
}

constexpr ChannelKindLayout Bits(ChannelId::Kind kind, std::string_view name)
{
    const size_t field = DataSetFieldIndex(name);
    if (!DataSetLayout[field].bits)
        throw std::invalid_argument("the value is not a field of bits");
    return {kind, name, field, static_cast<int>(DataSetValueBytes(DataSetLayout[field].width) * 8)};
}
}  // namespace ChannelIdDetail

// In the order of ChannelId::Kind, which is the chart's order.
inline constexpr ChannelKindLayout ChannelKinds[] = {
    ChannelIdDetail::Counters(ChannelId::Kind::Counter, "CounterValue"),
    ChannelIdDetail::Counters(ChannelId::Kind::ErrorCounter, "ErrorCounter"),
    ChannelIdDetail::Bits(ChannelId::Kind::Output, "Outputs"),
    ChannelIdDetail::Bits(ChannelId::Kind::Input, "Inputs"),
    ChannelIdDetail::Bits(ChannelId::Kind::Alarm, "Alarms"),
};

inline const ChannelKindLayout& ChannelKindOf(ChannelId::Kind kind)
{
    return ChannelKinds[static_cast<size_t>(kind)];
}

inline uint32_t ChannelId::RawValue(const DataSetRecord& row) const
{
    const ChannelKindLayout& layout = ChannelKindOf(kind);
    if (IsBit())
        return (DataSetValueOf(row, DataSetLayout[layout.field]) >> index) & 1u;
    return DataSetValueOf(row, DataSetLayout[layout.field + static_cast<size_t>(index)]);
}

namespace ChannelIdDetail {
constexpr bool KindsInOrder()
{
    for (size_t i = 0; i < std::size(ChannelKinds); ++i)
        if (static_cast<size_t>(ChannelKinds[i].kind) != i)
            return false;
    return true;
}

constexpr int CountChannels()
{
    int count = 0;
    for (const ChannelKindLayout& layout : ChannelKinds)
        count += layout.count;
    return count;
}
}  // namespace ChannelIdDetail
static_assert(ChannelIdDetail::KindsInOrder(), "ChannelKinds is not in the order of ChannelId::Kind");

// Every channel, 73 in all: CounterValue0..5, ErrorCounter0..2, Outputs.0..15, Inputs.0..15,
// Alarms.0..31.
const std::vector<ChannelId>& AllChannels();
inline constexpr int ChannelCount = ChannelIdDetail::CountChannels();
