/*
 * Checks the calendar arithmetic below the date texts: leap years, month lengths, and the
 * conversion between a date and its day number. Fixed values pin the numbering, and a walk over
 * every day up to the end of year 9999 then shows that both directions agree.
 */
#include <gtest/gtest.h>

#include "platform/runtime/TimeStamp.h"

namespace {

TEST(TimeStamp, LeapYearsFollowTheGregorianRule)
{
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(1600));
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 has no days; the result is 0.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(TimeStamp, KnownDayNumbers)
{
    // Counting starts at 1, not 0, on January 1 of year 1, so 1970-01-01 has 719162 days before
    // it.
    EXPECT_EQ(EncodeDayNumber(1, 1, 1), 1);
    EXPECT_EQ(EncodeDayNumber(1970, 1, 1), UnixDateDelta);
    EXPECT_EQ(UnixDateDelta, 719163);
    EXPECT_EQ(EncodeDayNumber(1969, 12, 31), 719162);
    EXPECT_EQ(EncodeDayNumber(2106, 2, 7), 719163 + 49710);
    EXPECT_EQ(EncodeDayNumber(9999, 12, 31), 3652059);
}

TEST(TimeStamp, EncodeAndDecodeAgreeOnEveryDay)
{
    // Walks day by day through the calendar, crossing every month, leap day and century rule.
    int year = 1;
    int month = 1;
    int day = 1;
    for (int32_t number = 1; number <= 3652059; ++number) {
        // ASSERT ends the walk at the first mismatch, as one wrong day would otherwise shift
        // millions of later ones.
        ASSERT_EQ(EncodeDayNumber(year, month, day), number) << year << "-" << month << "-" << day;
        int y = 0;
        int m = 0;
        int d = 0;
        DecodeDayNumber(number, y, m, d);
        ASSERT_EQ(y, year) << number;
        ASSERT_EQ(m, month) << number;
        ASSERT_EQ(d, day) << number;
        // The walk takes its month lengths from DaysInMonth, which the leap year test above checks
        // on its own.
        if (++day > DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The step after 9999-12-31 has already moved the date on to January 1 of year 10000.
    EXPECT_EQ(year, 10000);
}

} // namespace
