#pragma once
// What a search over the data sets looks for, written as it is said: "Inputs.3 rises",
// "Alarms changes", "CounterValue1 above 850", "CounterValue0 rate above 20/h", "gap > 1h",
// "CounterValue1 leaves limits".
// Channels go by their ids or by the names the user gave them; a counter's figures are in
// the unit it is shown in (raw x scale + offset).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/ChannelSettings.h"

struct FindExpression {
    enum class Kind {
        Rises,      // a bit (or any bit of a group) goes from 0 to 1
        Falls,      // from 1 to 0
        Changes,    // either way
        Above,      // a counter goes from at most `limit` to above it
        Below,      // from at least `limit` to below it
        RateAbove,  // the rise per `perMs` goes from at most `limit` to above it
        RateBelow,  // from at least `limit` to below it
        GapLonger,  // the next data set comes more than `gapMs` later
        Leaves,     // a counter goes from within its limits (`low`, `high`) to beyond them
    };
    Kind kind = Kind::Changes;
    // The bit or counter; nothing for a whole group of bits or a gap.
    std::optional<ChannelId> channel;
    // Bits: the layout's field of bits and which of its bits count.
    size_t field = 0;
    uint32_t mask = 0;
    // Counters: the figure in the unit shown, and how a raw value is shown.
    double limit = 0;
    double scale = 1;
    double offset = 0;
    std::optional<double> low;
    std::optional<double> high;
    // Rates: the time the limit is counted per (1000: per second), and its unit ("h").
    uint64_t perMs = 0;
    std::string perUnit;
    uint64_t gapMs = 0;
    // What it names as the user reads it: "Valve 3", "Alarms", "CounterValue1", "gap".
    std::string subject;

    bool IsBits() const { return kind == Kind::Rises || kind == Kind::Falls || kind == Kind::Changes; }
    bool IsRate() const { return kind == Kind::RateAbove || kind == Kind::RateBelow; }
    bool IsLevel() const { return kind == Kind::Above || kind == Kind::Below; }
};

struct FindParse {
    std::optional<FindExpression> expression;
    std::string error;  // why the text is no expression, with what is accepted
};

// Reads an expression; keywords and units in any case, ids as written, names as the
// channels' settings have them (or in any case when only one channel is so named).
FindParse ParseFindExpression(std::string_view text, const ChannelSettings& channels);

// "CHANNEL rises|falls|changes, COUNTER above|below N, ...": the forms accepted.
extern const char* const FindForms;
// One example of each form, with channels as the user named them.
std::vector<std::string> FindExamples(const ChannelSettings& channels);
