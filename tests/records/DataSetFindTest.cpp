#include <gtest/gtest.h>

#include "records/DataSetFind.h"
#include "records/FindFixture.h"

namespace {

namespace fx = find_fixture;

const DataSetTable& FixtureTable()
{
    static DataSetTable table;
    if (table.Empty())
        fx::Fill(table);
    return table;
}

DataSetFind Find(const std::string& text, std::optional<size_t> rows = std::nullopt, size_t first = 0)
{
    const FindParse parsed = ParseFindExpression(text, fx::Channels());
    if (!parsed.expression)
        throw std::invalid_argument(text + ": " + parsed.error);
    return DataSetFind(FixtureTable(), *parsed.expression, rows, first);
}

struct HitCase {
    const char* expression;
    std::vector<size_t> hits;
};

// Every kind over the fixture: none, the first data set, the last, right after a gap, and
// counters that wrap or are reset.
const HitCase HitCases[] = {
    // Bits: the data set where the bit differs from the one before.
    {"Inputs.3 rises", {1, 11}},            // right after the first gap, and the last row
    {"Inputs.3 falls", {3}},
    {"Inputs.3 changes", {1, 3, 11}},
    {"Valve 3 rises", {1, 11}},             // by its name
    {"valve 3 RISES", {1, 11}},             // a name and keywords in any case
    {"Outputs.0 changes", {}},              // constant: none
    {"Outputs.0 falls", {}},
    {"Alarms rises", {5, 6}},               // any bit of the group
    {"Alarms falls", {7, 8}},
    {"Alarms changes", {5, 6, 7, 8}},
    {"Alarms.31 rises", {5}},
    {"Alarms.0 falls", {8}},
    {"Inputs rises", {1, 11}},
    // Counters cross the limit from the data set before; starting beyond it is no hit.
    {"CounterValue1 above 850", {3, 7}},    // 900 at row 0 is no hit, 850 is not above
    {"CounterValue1 below 100", {6}},       // 100 is not below
    {"CounterValue1 below 900", {1}},
    {"CounterValue1 above 5000", {}},
    {"CounterValue1 above -1", {}},
    // In the unit shown: raw x 0.5 + 10.
    {"Pump 1 runtime above 435", {3, 7}},
    {"Pump 1 runtime below 60", {6}},
    {"CounterValue2 above 435", {3, 7}},  // by its id, in the unit shown too
    {"CounterValue2 above 850", {}},
    // Leaving the limits: from within to beyond; starting beyond, on a limit, or from above
    // straight to below is no hit.
    {"Pump 1 runtime leaves limits", {3}},
    {"CounterValue2 LEAVES Limits", {3}},
    // Rates: a wrap and a reset have none, and the step after them compares with the last
    // step that had one.
    {"CounterValue0 rate above 30/min", {4, 7, 11}},
    {"CounterValue0 rate above 0.5/s", {4, 7, 11}},
    {"CounterValue0 rate above 1800/h", {4, 7, 11}},
    {"CounterValue0 rate above 43200/d", {4, 7, 11}},
    {"CounterValue0 rate above 20/h", {2}},
    {"CounterValue0 rate below 10/min", {6, 8}},
    {"CounterValue0 rate above 1000/min", {}},
    // Gaps: the data set before each step longer than the length.
    {"gap > 1h", {0, 6}},                   // the first data set
    {"gap > 2h", {}},                       // 7200 s is not longer than 2 h
    {"gap > 90min", {0}},
    {"gap > 10s", {0, 3, 6}},               // 10.25 s between rows 3 and 4
    {"gap>1.5 H", {0}},
    {"gap > 0.5d", {}},
};

TEST(DataSetFindTest, EachKindFindsTheDataSetsWorkedOutByHand)
{
    for (const HitCase& c : HitCases) {
        SCOPED_TRACE(c.expression);
        const DataSetFind find = Find(c.expression);
        EXPECT_EQ(find.All(), c.hits);
        EXPECT_EQ(find.First(), c.hits.empty() ? std::nullopt : std::optional<size_t>(c.hits.front()));
    }
}

// Next and Previous from every row (and from neither end) agree with the list of all hits.
TEST(DataSetFindTest, NextAndPreviousFromEveryRowAgreeWithAll)
{
    for (const HitCase& c : HitCases) {
        SCOPED_TRACE(c.expression);
        const DataSetFind find = Find(c.expression);
        EXPECT_EQ(find.Previous(std::nullopt), c.hits.empty() ? std::nullopt : std::optional<size_t>(c.hits.back()));
        for (size_t row = 0; row < fx::Rows; ++row) {
            SCOPED_TRACE(row);
            std::optional<size_t> next;
            std::optional<size_t> previous;
            for (const size_t hit : c.hits) {
                if (hit > row && !next)
                    next = hit;
                if (hit < row)
                    previous = hit;
            }
            EXPECT_EQ(find.Next(row), next);
            EXPECT_EQ(find.Previous(row), previous);
        }
    }
}

TEST(DataSetFindTest, OnlyTheRowsGivenAreSearched)
{
    const struct {
        const char* expression;
        size_t first, rows;
        std::vector<size_t> hits;
    } cases[] = {
        {"Inputs.3 rises", 0, 11, {1}},  // the last row is not there yet
        {"Inputs.3 rises", 0, 12, {1, 11}},
        {"Inputs.3 rises", 0, 99, {1, 11}},  // no further than the table
        {"gap > 1h", 0, 7, {0}},             // the step after row 6 is past the rows
        {"gap > 1h", 0, 8, {0, 6}},
        {"Inputs.3 rises", 0, 1, {}},
        {"Inputs.3 rises", 0, 0, {}},
        // From a row on: the step into it from the row before lies outside.
        {"Inputs.3 rises", 1, 12, {11}},
        {"gap > 1h", 1, 12, {6}},
        {"gap > 1h", 6, 12, {6}},
        {"CounterValue1 above 850", 3, 12, {7}},
        // Row 4's rate is the first in the rows: it starts above, no hit; the rate of 24/min
        // before the wrap lies outside.
        {"CounterValue0 rate above 30/min", 3, 12, {7, 11}},
        {"Inputs.3 rises", 11, 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " in " + std::to_string(c.first) + ".." + std::to_string(c.rows));
        const DataSetFind find = Find(c.expression, c.rows, c.first);
        EXPECT_EQ(find.All(), c.hits);
        EXPECT_EQ(find.First(), c.hits.empty() ? std::nullopt : std::optional<size_t>(c.hits.front()));
        EXPECT_EQ(find.Previous(std::nullopt), c.hits.empty() ? std::nullopt : std::optional<size_t>(c.hits.back()));
    }
}

TEST(DataSetFindTest, AnEmptyTableHasNoHit)
{
    const DataSetTable empty;
    const FindParse parsed = ParseFindExpression("gap > 1s", ChannelSettings());
    const DataSetFind find(empty, *parsed.expression);
    EXPECT_TRUE(find.All().empty());
    EXPECT_EQ(find.First(), std::nullopt);
    EXPECT_EQ(find.Previous(std::nullopt), std::nullopt);
    EXPECT_EQ(find.Next(5), std::nullopt);
}

TEST(DataSetFindTest, AHitsValuesAreWrittenInTheUnitShown)
{
    const struct {
        const char* expression;
        size_t row;
        const char* text;
    } cases[] = {
        {"Inputs.3 rises", 1, "Valve 3 0 -> 1"},
        {"Alarms rises", 6, "Alarms 0x80000000 -> 0x80000001"},
        {"Inputs changes", 3, "Inputs 0x0008 -> 0x0000"},
        {"CounterValue2 above 435", 3, "Pump 1 runtime 435.0 -> 435.5 h"},
        {"CounterValue0 rate above 30/min", 4, "CounterValue0 5 -> 15 (58.5365853659/min)"},
        {"CounterValue0 rate above 30/min", 3, "CounterValue0 4294967295 -> 5"},  // a wrap has no rate
        {"gap > 1h", 6, "gap of 5400 s"},
        {"gap > 10s", 3, "gap of 10.25 s"},
        {"gap > 1h", 11, "gap"},  // the last data set has none after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const FindParse parsed = ParseFindExpression(c.expression, fx::Channels());
        ASSERT_TRUE(parsed.expression) << parsed.error;
        EXPECT_EQ(HitValuesText(HitValues(FixtureTable(), *parsed.expression, fx::Channels(), c.row), *parsed.expression),
                  c.text);
    }
}

}  // namespace
