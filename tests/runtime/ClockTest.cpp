#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/runtime/Clock.h"
#include "platform/runtime/TimeStamp.h"

namespace {

int64_t SecondsOf(const TSystemTime& t)
{
    return static_cast<int64_t>(EncodeDayNumber(t.Year, t.Month, t.Day)) * 86400 + t.Hour * 3600 + t.Minute * 60
           + t.Second;
}

int64_t LocalSecondsNow()
{
    // The clock the client reads: std::time may come from a coarser clock that lags it by a
    // tick, across a second's end.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::tm local = *std::localtime(&now);
    TSystemTime t;
    t.Year = local.tm_year + 1900;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = local.tm_sec;
    return SecondsOf(t);
}

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { SetClockSource({}); }
};

TEST_F(ClockTest, ASetSourceReplacesTheClock)
{
    SetClockSource([] {
        TSystemTime t;
        t.Year = 2031;
        t.Month = 12;
        t.Day = 24;
        t.Hour = 18;
        t.Milliseconds = 5;
        return t;
    });
    const TSystemTime t = Now();
    EXPECT_EQ(t.Year, 2031);
    EXPECT_EQ(t.Month, 12);
    EXPECT_EQ(t.Day, 24);
    EXPECT_EQ(t.Hour, 18);
    EXPECT_EQ(t.Milliseconds, 5);
}

TEST_F(ClockTest, AnEmptySourceRestoresTheLocalClock)
{
    SetClockSource([] {
        TSystemTime t;
        t.Year = 1999;
        return t;
    });
    SetClockSource({});
    const int64_t before = LocalSecondsNow();
    const TSystemTime t = Now();
    const int64_t after = LocalSecondsNow();
    EXPECT_GE(SecondsOf(t), before);
    EXPECT_LE(SecondsOf(t), after);
    EXPECT_GE(t.Milliseconds, 0);
    EXPECT_LT(t.Milliseconds, 1000);
}

} // namespace
