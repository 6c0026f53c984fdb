#pragma once
// The stable id of a channel of a data set: a counter, an error counter or one bit of the
// outputs, inputs or alarms. Written as the CSV header and the chart name them
// ("CounterValue0", "ErrorCounter2", "Outputs.3", "Inputs.15", "Alarms.31"); names, units
// and scale are display attributes kept against this id, never keys themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    uint32_t RawValue(const DataSetRecord& row) const
    {
        switch (kind) {
        case Kind::Counter:
            return row.CounterValue[index];
        case Kind::ErrorCounter:
            return row.ErrorCounter[index];
        case Kind::Output:
            return (row.Outputs >> index) & 1u;
        case Kind::Input:
            return (row.Inputs >> index) & 1u;
        case Kind::Alarm:
            return (row.Alarms >> index) & 1u;
        }
        return 0;
    }
    // 0..72 in the order of AllChannels().
    int Ordinal() const;

    bool operator==(const ChannelId& other) const { return kind == other.kind && index == other.index; }
    bool operator!=(const ChannelId& other) const { return !(*this == other); }
    bool operator<(const ChannelId& other) const { return Ordinal() < other.Ordinal(); }
};

// Every channel, 73 in all: CounterValue0..5, ErrorCounter0..2, Outputs.0..15, Inputs.0..15,
// Alarms.0..31.
const std::vector<ChannelId>& AllChannels();
constexpr int ChannelCount = 73;
