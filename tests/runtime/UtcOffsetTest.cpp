#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/runtime/UtcOffset.h"

namespace {

constexpr int32_t Lowest = std::numeric_limits<int32_t>::min();
constexpr int32_t Highest = std::numeric_limits<int32_t>::max();
constexpr uint32_t May2010 = 1272672000;  // 2010-05-01 00:00:00 UTC

// Local seconds wrap around in 32 bits as the logger's own count does, both ways, for
// every offset an int32_t holds; the exact local time does not wrap.
TEST(UtcOffsetTest, LocalSecondsWrapAroundLikeTheLoggersCount)
{
    const struct {
        uint32_t utc;
        int32_t hours;
        uint32_t local;
        int64_t exact;
    } cases[] = {
        {May2010, 2, May2010 + 7200, int64_t{May2010} + 7200},
        {May2010, -5, May2010 - 18000, int64_t{May2010} - 18000},
        {May2010, 0, May2010, May2010},
        {0, -1, 0xFFFFF1F0u, -3600},                                   // before 1970: wraps to 2106
        {0xFFFFFFFFu, 1, 3599, int64_t{0xFFFFFFFFu} + 3600},           // after 2106: wraps to 1970
        {0, Highest, 0xFFFFF1F0u, int64_t{Highest} * 3600},            // 2147483647 * 3600 mod 2^32
        {0, Lowest, 0, int64_t{Lowest} * 3600},                        // -2^31 * 3600 is 0 mod 2^32
        {7200, Lowest + 1, 10800, int64_t{7200} + int64_t{Lowest + 1} * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.utc) + " at " + std::to_string(c.hours));
        EXPECT_EQ(LocalSecs(c.utc, c.hours), c.local);
        EXPECT_EQ(UtcSecs(c.local, c.hours), c.utc);
        EXPECT_EQ(ExactLocalSecs(c.utc, c.hours), c.exact);
    }
    static_assert(LocalSecs(May2010, 2) == May2010 + 7200, "usable where the chart needs a constant");
}

TEST(UtcOffsetTest, OffsetAndZoneTextsHaveTwoDigitsAtLeastAndASign)
{
    const struct {
        int32_t hours;
        const char* iso;
    } cases[] = {
        {0, "+00:00"},        {2, "+02:00"},        {-5, "-05:00"},      {-10, "-10:00"},
        {23, "+23:00"},       {100, "+100:00"},     {Highest, "+2147483647:00"},
        {Lowest, "-2147483648:00"},  // no sign of its own twice: the magnitude of the lowest holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(IsoOffsetText(c.hours), c.iso);
        EXPECT_EQ(ZoneText(c.hours), std::string("UTC") + c.iso);
        char text[MaxIsoOffsetLength];
        EXPECT_EQ(std::string(text, WriteIsoOffset(c.hours, text)), c.iso);
        EXPECT_EQ(OffsetMagnitude(c.hours), c.hours < 0 ? 0u - static_cast<uint32_t>(c.hours)
                                                          : static_cast<uint32_t>(c.hours));
    }
}

// The logger's whole range, and the local times a day around it that a CSV writes.
TEST(UtcOffsetTest, IsoDateTimeTextCoversTheLoggersRangeAndADayAroundIt)
{
    const struct {
        int64_t secs;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00"},
        {1272675600, "2010-05-01T01:00:00"},
        {951782400, "2000-02-29T00:00:00"},   // a leap day of a year divisible by 400
        {4107542399, "2100-02-28T23:59:59"},  // 2100 is not a leap year...
        {4107542400, "2100-03-01T00:00:00"},  // ...so March follows February 28
        {78796799, "1972-06-30T23:59:59"},
        {4294967295, "2106-02-07T06:28:15"},
        {-5 * 3600, "1969-12-31T19:00:00"},
        {-23 * 3600, "1969-12-31T01:00:00"},
        {-1, "1969-12-31T23:59:59"},
        {int64_t{4294967295} + 23 * 3600, "2106-02-08T05:28:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secs);
        char text[IsoDateTimeLength];
        EXPECT_EQ(std::string(text, WriteIsoDateTime(c.secs, text)), c.text);
        if (c.secs >= 0 && c.secs <= 4294967295) {
            EXPECT_EQ(IsoDateTimeText(static_cast<uint32_t>(c.secs)), c.text);
        }
    }
}

}  // namespace
