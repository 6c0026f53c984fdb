/*
 * Runs search texts through ParseFindExpression and compares what comes back with tables worked
 * out by hand: an expression with its kind, channel, bits and figures, or else an error text. The
 * channel settings are an input as much as the text is, since they decide which names exist,
 * whether a name is ambiguous and which counters have limits. The tests share no state; each
 * builds its own settings, mostly from the fixture. The examples offered to the user go back
 * through the same parser at the end.
 */
#include <gtest/gtest.h>

#include "records/FindExpression.h"
#include "records/FindFixture.h"

namespace {

using Kind = FindExpression::Kind;

// The figures of a kind that does not use them must be zero, as limit, perMs and gapMs are
// compared for every row. The field and mask are compared for bits only, so the zeros given there
// for counters and gaps are not checked.
TEST(FindExpressionTest, AcceptedFormsReadAsSaid)
{
    // Bit n has the mask 1 << n, so Inputs.3 gives 0x8 and Inputs.15 gives 0x8000. A whole group
    // takes all its bits at once: 16 for Outputs, 32 for Alarms. A rate keeps its figure as
    // written and puts the unit into perMs, so 20/h is 20 and 3600000, while a gap is turned into
    // milliseconds at once: 1.5 min is 90000. Keywords and given names match in either case, and
    // the subject shows the name as it was set.
    const struct {
        const char* text;
        Kind kind;
        const char* channel;  // "" for a group or a gap
        const char* subject;
        size_t field;
        uint32_t mask;
        double limit;
        uint64_t perMs;
        uint64_t gapMs;
    } cases[] = {
        {"Inputs.3 rises", Kind::Rises, "Inputs.3", "Valve 3", 5, 0x8, 0, 0, 0},
        {"Outputs.0 falls", Kind::Falls, "Outputs.0", "Outputs.0", 4, 0x1, 0, 0, 0},
        {"  Inputs.15   changes ", Kind::Changes, "Inputs.15", "Inputs.15", 5, 0x8000, 0, 0, 0},
        {"Alarms changes", Kind::Changes, "", "Alarms", 6, 0xFFFFFFFFu, 0, 0, 0},
        {"Alarms rises", Kind::Rises, "", "Alarms", 6, 0xFFFFFFFFu, 0, 0, 0},
        {"Outputs Falls", Kind::Falls, "", "Outputs", 4, 0xFFFF, 0, 0, 0},
        {"Alarms.31 rises", Kind::Rises, "Alarms.31", "Alarms.31", 6, 0x80000000u, 0, 0, 0},
        {"Valve 3 rises", Kind::Rises, "Inputs.3", "Valve 3", 5, 0x8, 0, 0, 0},
        {"VALVE 3 rises", Kind::Rises, "Inputs.3", "Valve 3", 5, 0x8, 0, 0, 0},
        {"CounterValue1 above 850", Kind::Above, "CounterValue1", "CounterValue1", 0, 0, 850, 0, 0},
        {"CounterValue1 BELOW 100", Kind::Below, "CounterValue1", "CounterValue1", 0, 0, 100, 0, 0},
        {"ErrorCounter2 above -2.5", Kind::Above, "ErrorCounter2", "ErrorCounter2", 0, 0, -2.5, 0, 0},
        {"CounterValue0 above +1e3", Kind::Above, "CounterValue0", "CounterValue0", 0, 0, 1000, 0, 0},
        {"Pump 1 runtime above 2.5", Kind::Above, "CounterValue2", "Pump 1 runtime", 0, 0, 2.5, 0, 0},
        {"CounterValue0 rate above 20/h", Kind::RateAbove, "CounterValue0", "CounterValue0", 0, 0, 20, 3600000, 0},
        {"CounterValue0 rate above 20/s", Kind::RateAbove, "CounterValue0", "CounterValue0", 0, 0, 20, 1000, 0},
        {"CounterValue0 Rate Above 0.5/MIN", Kind::RateAbove, "CounterValue0", "CounterValue0", 0, 0, 0.5, 60000, 0},
        {"CounterValue0 rate below 3/d", Kind::RateBelow, "CounterValue0", "CounterValue0", 0, 0, 3, 86400000, 0},
        {"Pump 1 runtime rate above 1/h", Kind::RateAbove, "CounterValue2", "Pump 1 runtime", 0, 0, 1, 3600000, 0},
        {"gap > 1h", Kind::GapLonger, "", "gap", 0, 0, 0, 0, 3600000},
        {"gap>90s", Kind::GapLonger, "", "gap", 0, 0, 0, 0, 90000},
        {"GAP > 1.5 min", Kind::GapLonger, "", "gap", 0, 0, 0, 0, 90000},
        {"gap > 2d", Kind::GapLonger, "", "gap", 0, 0, 0, 0, 172800000},
        {"gap > 0.25s", Kind::GapLonger, "", "gap", 0, 0, 0, 0, 250},
    };
    const ChannelSettings channels = find_fixture::Channels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FindParse parsed = ParseFindExpression(c.text, channels);
        // Stops here on a refused text, since the next line dereferences the expression.
        ASSERT_TRUE(parsed.expression) << parsed.error;
        const FindExpression& e = *parsed.expression;
        EXPECT_TRUE(parsed.error.empty());
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.channel ? e.channel->Text() : std::string(), c.channel);
        EXPECT_EQ(e.subject, c.subject);
        if (e.IsBits()) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_EQ(e.mask, c.mask);
        }
        EXPECT_EQ(e.limit, c.limit);
        EXPECT_EQ(e.perMs, c.perMs);
        EXPECT_EQ(e.gapMs, c.gapMs);
    }
}

// The limit stays in the channel's unit, as 2.5 in the table above shows, so whoever compares
// needs the scale and offset to bring the raw count to that unit. With 0.5 and 10 a count of 850
// is 850 * 0.5 + 10 = 435 h.
TEST(FindExpressionTest, AScaledChannelKeepsItsScaleForTheComparison)
{
    const FindParse parsed = ParseFindExpression("Pump 1 runtime above 2.5", find_fixture::Channels());
    ASSERT_TRUE(parsed.expression);
    EXPECT_EQ(parsed.expression->scale, 0.5);
    EXPECT_EQ(parsed.expression->offset, 10);
}

TEST(FindExpressionTest, ErrorsNameWhatIsWrongAndWhatIsAccepted)
{
    // Two counters share the name "Pump", which makes only that name ambiguous; the other texts
    // are refused for their own reasons under the same settings.
    ChannelSettings twice = find_fixture::Channels();
    find_fixture::Name(twice, "CounterValue3", "Pump");
    find_fixture::Name(twice, "CounterValue4", "Pump");
    // Ids must match in case although keywords and names need not, a decimal comma is no number,
    // and neither is "inf". The limits row fails because the fixture gives limits to CounterValue2
    // alone.
    const struct {
        const char* text;
        std::vector<const char*> says;
    } cases[] = {
        {"Inputs.33 rises", {"unknown channel 'Inputs.33'", "Inputs.15", "Alarms.31", "name"}},
        {"inputs.3 rises", {"unknown channel 'inputs.3'"}},  // ids as written
        {"Nothing above 3", {"unknown channel 'Nothing'"}},
        {"CounterValue1 rises", {"'CounterValue1' is a counter", "above, below or rate above"}},
        {"Inputs.3 above 5", {"'Inputs.3' is a bit", "rises, falls or changes"}},
        {"Alarms below 5", {"'Alarms' is a bit"}},
        {"CounterValue1 above many", {"'many' is not a number"}},
        {"CounterValue1 above 1,5", {"'1,5' is not a number"}},
        {"CounterValue1 above inf", {"'inf' is not a number"}},
        {"CounterValue1 above", {"not understood", "rises|falls|changes"}},
        {"CounterValue0 rate above 20", {"a rate needs a time unit", "20/h"}},
        {"CounterValue0 rate above 20/week", {"unknown time unit 'week'", "s, min, h or d"}},
        {"CounterValue0 rate above 20/", {"a time unit is missing"}},
        {"CounterValue0 above 20/h", {"a figure per time is a rate", "CounterValue0 rate above 20/h"}},
        {"gap < 1h", {"'>' only", "gap > 1h"}},
        {"gap >= 1h", {"'>' only"}},
        {"gap", {"'>' only"}},
        {"gap > 1", {"a time unit is missing"}},
        {"gap > 1 week", {"unknown time unit 'week'"}},
        {"gap > h", {"'h' is not a length of time"}},
        {"gap > -1h", {"'-1' is not a length of time"}},
        {"", {"empty", "gap > NUMBER"}},
        {"   ", {"empty"}},
        {"rises", {"a channel is missing"}},
        {"Inputs.3 goes up", {"not understood: 'Inputs.3 goes up'", "COUNTER above|below NUMBER"}},
        {"Pump above 3", {"the name 'Pump' is given to CounterValue3, CounterValue4", "id"}},
        {"CounterValue1 leaves limits", {"CounterValue1 has no limits", "Channels..."}},
        {"Inputs.3 leaves limits", {"'Inputs.3' is a bit", "rises, falls or changes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FindParse parsed = ParseFindExpression(c.text, twice);
        EXPECT_FALSE(parsed.expression);
        // Each piece has to appear somewhere in the message; their order and the words between
        // them are free to change.
        for (const char* said : c.says)
            EXPECT_NE(parsed.error.find(said), std::string::npos) << parsed.error;
    }
}

// "Flow rate above 5" names a channel called "Flow rate"; "Gap sensor rises" a bit so named.
TEST(FindExpressionTest, NamesThatHoldKeywordsStayNames)
{
    // In "Flow rate rate above 5/s" the first "rate" belongs to the name and the second is the
    // keyword. With a single "rate" the text is a plain comparison on the channel "Flow rate", so
    // 5 needs no time unit.
    ChannelSettings channels;
    find_fixture::Name(channels, "CounterValue4", "Flow rate");
    find_fixture::Name(channels, "Inputs.7", "Gap sensor");
    const struct {
        const char* text;
        Kind kind;
        const char* channel;
    } cases[] = {
        {"Flow rate above 5", Kind::Above, "CounterValue4"},
        {"Flow rate rate above 5/s", Kind::RateAbove, "CounterValue4"},
        {"Gap sensor rises", Kind::Rises, "Inputs.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FindParse parsed = ParseFindExpression(c.text, channels);
        ASSERT_TRUE(parsed.expression) << parsed.error;
        EXPECT_EQ(parsed.expression->kind, c.kind);
        EXPECT_EQ(parsed.expression->channel->Text(), c.channel);
    }
}

TEST(FindExpressionTest, EveryExampleIsAnExpression)
{
    // The examples must be parsed with the settings they were made from: "Valve 3" is a known name
    // only there.
    const ChannelSettings channels = find_fixture::Channels();
    const std::vector<std::string> examples = FindExamples(channels);
    EXPECT_NE(std::find(examples.begin(), examples.end(), "Valve 3 rises"), examples.end());
    EXPECT_NE(std::find(examples.begin(), examples.end(), "Pump 1 runtime leaves limits"), examples.end());
    // Default settings hold no limits, so an example that leaves them would be refused by the
    // parser.
    const std::vector<std::string> without = FindExamples(ChannelSettings());
    EXPECT_EQ(std::find(without.begin(), without.end(), "CounterValue1 leaves limits"), without.end())
        << "no example of limits where no counter has any";
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        const FindParse parsed = ParseFindExpression(example, channels);
        EXPECT_TRUE(parsed.expression) << parsed.error;
    }
}

}  // namespace
