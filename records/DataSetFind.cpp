#include "records/DataSetFind.h"

#include <algorithm>
#include <cstdio>

#include "records/ChannelValueText.h"
#include "records/DataGaps.h"
#include "records/LimitExcursions.h"
#include "records/StatisticsTable.h"

namespace {

using Kind = FindExpression::Kind;

// Each test below answers for step k, from row k - 1 to row k (1 <= k < rows), whether it is a
// hit; a gap's hit is the row before the step, every other hit the row after it.
size_t HitRow(const FindExpression& e, size_t step)
{
    return e.kind == Kind::GapLonger ? step - 1 : step;
}

uint32_t Bits(const DataSetRecord& row, size_t field)
{
    return DataSetValueOf(row, DataSetLayout[field]);
}

struct BitTest {
    const DataSetTable& table;
    size_t field;
    uint32_t mask;
    Kind kind;
    bool operator()(size_t k) const
    {
        const uint32_t before = Bits(table.Row(k - 1), field);
        const uint32_t now = Bits(table.Row(k), field);
        const uint32_t moved = kind == Kind::Rises ? ~before & now : kind == Kind::Falls ? before & ~now : before ^ now;
        return (moved & mask) != 0;
    }
};

// A counter beyond its limit in the unit shown: above it, or (below) under it.
struct LevelTest {
    const DataSetTable& table;
    ChannelId channel;
    double scale, offset, limit;
    bool above;
    bool Beyond(size_t row) const
    {
        const double shown = static_cast<double>(channel.RawValue(table.Row(row))) * scale + offset;
        return above ? shown > limit : shown < limit;
    }
    bool operator()(size_t k) const { return Beyond(k) && !Beyond(k - 1); }
};

// A counter leaving its limits: beyond them now, within them at the data set before.
struct LeavesTest {
    const DataSetTable& table;
    ChannelId channel;
    ChannelSetting setting;
    bool Beyond(size_t row) const { return SideOf(setting, channel.RawValue(table.Row(row))) != LimitSide::Within; }
    bool operator()(size_t k) const { return Beyond(k) && !Beyond(k - 1); }
};

// The rise per unit of time of a step, beyond the limit or not; nothing where the counter
// fell (a wrap or reset) or time did not go forward: no rate there. A step's hit compares
// with the last step before it that has a rate.
struct RateTest {
    const DataSetTable& table;
    ChannelId channel;
    double scale, limit;
    double perMs;
    bool above;
    size_t firstStep;  // steps before it lie outside the rows searched
    std::optional<bool> Beyond(size_t k) const
    {
        const DataSetRecord& from = table.Row(k - 1);
        const DataSetRecord& to = table.Row(k);
        const uint32_t a = channel.RawValue(from);
        const uint32_t b = channel.RawValue(to);
        const uint64_t ms = StepMillis(from, to);
        if (b < a || ms == 0 || ms == BackwardStep)
            return std::nullopt;
        // rise x scale / ms x perMs against the limit, without dividing.
        const double rise = static_cast<double>(b - a) * scale * perMs;
        const double bound = limit * static_cast<double>(ms);
        return above ? rise > bound : rise < bound;
    }
    bool operator()(size_t k) const
    {
        const std::optional<bool> now = Beyond(k);
        if (!now || !*now)
            return false;
        for (size_t j = k - 1; j >= firstStep; --j)
            if (const std::optional<bool> before = Beyond(j))
                return !*before;
        return false;
    }
};

struct GapTest {
    const DataSetTable& table;
    uint64_t longerMs;
    bool operator()(size_t k) const
    {
        const uint64_t step = StepMillis(table.Row(k - 1), table.Row(k));
        return step != BackwardStep && step > longerMs;
    }
};

// Calls use(test) with the test of the expression's kind, so each loop is made once per kind.
template <typename Use>
auto WithTest(const DataSetTable& table, const FindExpression& e, size_t firstStep, Use&& use)
{
    switch (e.kind) {
    case Kind::Rises:
    case Kind::Falls:
    case Kind::Changes:
        return use(BitTest{table, e.field, e.mask, e.kind});
    case Kind::Above:
    case Kind::Below:
        return use(LevelTest{table, *e.channel, e.scale, e.offset, e.limit, e.kind == Kind::Above});
    case Kind::RateAbove:
    case Kind::RateBelow:
        return use(RateTest{table, *e.channel, e.scale, e.limit, static_cast<double>(e.perMs), e.kind == Kind::RateAbove,
                            firstStep});
    case Kind::Leaves: {
        ChannelSetting setting;
        setting.scale = e.scale;
        setting.offset = e.offset;
        setting.low = e.low;
        setting.high = e.high;
        return use(LeavesTest{table, *e.channel, setting});
    }
    case Kind::GapLonger:
        break;
    }
    return use(GapTest{table, e.gapMs});
}

}  // namespace

DataSetFind::DataSetFind(const DataSetTable& table, FindExpression expression, std::optional<size_t> rows,
                         size_t firstRow)
    : table_(table),
      expression_(std::move(expression)),
      rows_(std::min(rows.value_or(table.Size()), table.Size())),
      firstStep_(firstRow + 1)
{
}

std::optional<size_t> DataSetFind::Next(std::optional<size_t> after) const
{
    // The step whose hit is the first row past `after`.
    const size_t shift = expression_.kind == Kind::GapLonger ? 1 : 0;
    const size_t from = std::max<size_t>(firstStep_, after ? *after + 1 + shift : 0);
    return WithTest(table_, expression_, firstStep_, [&](const auto& hit) -> std::optional<size_t> {
        for (size_t k = from; k < rows_; ++k)
            if (hit(k))
                return HitRow(expression_, k);
        return std::nullopt;
    });
}

std::optional<size_t> DataSetFind::Previous(std::optional<size_t> before) const
{
    const size_t shift = expression_.kind == Kind::GapLonger ? 1 : 0;
    // One past the last step whose hit lies before `before`.
    size_t end = rows_;
    if (before)
        end = std::min(end, *before + shift);
    return WithTest(table_, expression_, firstStep_, [&](const auto& hit) -> std::optional<size_t> {
        for (size_t k = end; k-- > firstStep_;)
            if (hit(k))
                return HitRow(expression_, k);
        return std::nullopt;
    });
}

std::vector<size_t> DataSetFind::All() const
{
    std::vector<size_t> hits;
    WithTest(table_, expression_, firstStep_, [&](const auto& hit) {
        for (size_t k = firstStep_; k < rows_; ++k)
            if (hit(k))
                hits.push_back(HitRow(expression_, k));
        return 0;
    });
    return hits;
}

FindHitValues HitValues(const DataSetTable& table, const FindExpression& e, const ChannelSettings& channels, size_t row)
{
    FindHitValues values;
    values.subject = e.subject;
    if (e.kind == Kind::GapLonger) {
        if (row + 1 < table.Size())
            values.gapSeconds = static_cast<double>(StepMillis(table.Row(row), table.Row(row + 1))) / 1000.0;
        return values;
    }
    const DataSetRecord* before = row > 0 ? &table.Row(row - 1) : nullptr;
    const DataSetRecord& now = table.Row(row);
    if (e.IsBits() && !e.channel) {
        // A group: its whole value in hexadecimal, as the CSV writes it.
        const int digits = static_cast<int>(DataSetValueBytes(DataSetLayout[e.field].width) * 2);
        const auto hex = [digits](uint32_t value) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%0*X", digits, value);
            return std::string(text);
        };
        values.before = before ? hex(Bits(*before, e.field)) : "";
        values.after = hex(Bits(now, e.field));
        return values;
    }
    const ChannelSetting& setting = channels.Of(*e.channel);
    const auto text = [&](const DataSetRecord& r) {
        return e.IsBits() ? std::to_string(e.channel->RawValue(r)) : ChannelValueText(setting, e.channel->RawValue(r));
    };
    values.before = before ? text(*before) : "";
    values.after = text(now);
    values.unit = e.IsBits() ? "" : setting.unit;
    if (e.IsRate() && before) {
        const uint64_t ms = StepMillis(*before, now);
        const uint32_t a = e.channel->RawValue(*before);
        const uint32_t b = e.channel->RawValue(now);
        if (b >= a && ms > 0 && ms != BackwardStep)
            values.rate = static_cast<double>(b - a) * e.scale * static_cast<double>(e.perMs) / static_cast<double>(ms);
    }
    return values;
}

std::string HitValuesText(const FindHitValues& values, const FindExpression& e)
{
    if (e.kind == Kind::GapLonger)
        return values.gapSeconds ? "gap of " + FigureText(*values.gapSeconds) + " s" : "gap";
    const std::string unit = values.unit.empty() ? "" : " " + values.unit;
    std::string text = values.subject + " " + values.before + " -> " + values.after + unit;
    if (values.rate)
        text += " (" + FigureText(*values.rate) + unit + "/" + e.perUnit + ")";
    return text;
}
