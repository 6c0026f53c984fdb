// The one reading of a typed wall-clock time: every form the command line and Go to Time
// accept, and texts that look close but name no time.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/runtime/WallTimeText.h"

namespace {

// The expected values list year to millisecond, then dateOnly and fraction; flags left out are
// false. A fraction is read as decimal places, not as a count: ".25" is 250 ms and ".007" is 7 ms.
// ".000" also sets the fraction flag, so a written zero differs from no fraction at all.
TEST(WallTimeTextTest, EachFormReadsToItsFields)
{
    const struct {
        std::string text;
        WallTime expected;
    } cases[] = {
        {"2010-05-01", {2010, 5, 1, 0, 0, 0, 0, true}},
        {"2010-05-01T08:09:10", {2010, 5, 1, 8, 9, 10, 0, false}},
        {"2010-05-01 08:09", {2010, 5, 1, 8, 9, 0, 0, false}},
        {"2010-05-01 08:09:10.25", {2010, 5, 1, 8, 9, 10, 250, false, true}},
        {"2010-05-01T08:09:10.007", {2010, 5, 1, 8, 9, 10, 7, false, true}},
        {"2010-05-01T08:09:10.000", {2010, 5, 1, 8, 9, 10, 0, false, true}},
        {"1.5.2010", {2010, 5, 1, 0, 0, 0, 0, true}},
        {"01.05.2010 8:00:00", {2010, 5, 1, 8, 0, 0, 0, false}},
        {"31.12.2010 23:59", {2010, 12, 31, 23, 59, 0, 0, false}},
        {"29.2.2012 0:00:05", {2012, 2, 29, 0, 0, 5, 0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = ReadWallTime(c.text);
        // ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(read);
        const WallTime& e = c.expected;
        // Arrays compare all seven fields at once, and a failure prints both sides in full.
        EXPECT_EQ((std::array<int, 7>{read->year, read->month, read->day, read->hour, read->minute, read->second, read->msec}),
                  (std::array<int, 7>{e.year, e.month, e.day, e.hour, e.minute, e.second, e.msec}));
        EXPECT_EQ(read->dateOnly, e.dateOnly);
        EXPECT_EQ(read->fraction, e.fraction);
    }
}

// Form means the text has none of the accepted shapes; NoSuchTime means the shape fits but a value
// does not exist, such as February 30, hour 24 or second 60. So "2010-5-1" is a Form problem, for
// its single digits, and "2010-13-01" is not. The day-first form takes an hour of one digit, but
// its minutes need two: "8:0" is refused.
TEST(WallTimeTextTest, TextsThatNameNoTimeAreRefusedWithWhy)
{
    const struct {
        const char* text;
        WallTimeProblem why;
    } cases[] = {
        {"", WallTimeProblem::Form},
        {"yesterday", WallTimeProblem::Form},
        {"2010-5-1", WallTimeProblem::Form},
        {"2010-05-01T", WallTimeProblem::Form},
        {" 2010-05-01", WallTimeProblem::Form},
        {"2010-05-01 ", WallTimeProblem::Form},
        {"2010-05-01  08:00", WallTimeProblem::Form},
        {"2010-05-01 8:00", WallTimeProblem::Form},  // the ISO form has two digits for the hour
        {"2010-05-01T08", WallTimeProblem::Form},
        {"2010-05-01T08:00:00Z", WallTimeProblem::Form},
        {"2010-05-01T08:00:00+02:00", WallTimeProblem::Form},
        {"2010-05-01 08:00:00.1234", WallTimeProblem::Form},
        {"2010-05-01 08:00:00.", WallTimeProblem::Form},
        {"1.5.10", WallTimeProblem::Form},
        {"1.5.2010T08:00", WallTimeProblem::Form},
        {"1.5.2010 8:0", WallTimeProblem::Form},
        {"1.5.2010 8:00:00:00", WallTimeProblem::Form},
        {"01052010", WallTimeProblem::Form},
        {"2010-02-30", WallTimeProblem::NoSuchTime},
        {"29.2.2010", WallTimeProblem::NoSuchTime},
        {"2010-13-01", WallTimeProblem::NoSuchTime},
        {"0.5.2010", WallTimeProblem::NoSuchTime},
        {"2010-05-01 24:00", WallTimeProblem::NoSuchTime},
        {"2010-05-01 23:60", WallTimeProblem::NoSuchTime},
        {"1.5.2010 23:59:60", WallTimeProblem::NoSuchTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from None makes the comparison fail if the call refuses a text without giving a
        // reason.
        WallTimeProblem why = WallTimeProblem::None;
        EXPECT_FALSE(ReadWallTime(c.text, &why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
