// The timer's interval rules. Each test orders events by their deadlines rather than by
// measured time: a probe due between two possible tick times tells which one happened,
// and Qt fires overdue timers in the order of their deadlines, so a slow machine gives
// the same answer.
#include <QTimer>

#include "EventLoopHelpers.h"
#include "platform/components/Timer.h"

namespace {

class TimerTest : public ErrorBoxTest {
protected:
    TimerTest()
    {
        timer.OnTimer = [this](TObject* sender) {
            EXPECT_EQ(sender, &timer);
            ++ticks;
        };
    }

    // Runs the loop until the probe, due `ms` from now, has looked at the tick count.
    int TicksSeenAfter(int ms)
    {
        int seen = -1;
        QTimer::singleShot(ms, Qt::PreciseTimer, [&] { seen = ticks; });
        EXPECT_TRUE(WaitUntil([&] { return seen >= 0; }));
        return seen;
    }

    TTimer timer;
    int ticks = 0;
};

TEST_F(TimerTest, StartsDisabledWithOneSecond)
{
    TTimer fresh;
    EXPECT_FALSE(fresh.Enabled());
    EXPECT_EQ(fresh.Interval(), 1000);
}

TEST_F(TimerTest, EnablingARunningTimerDoesNotRestartItsInterval)
{
    timer.SetInterval(100);
    timer.SetEnabled(true);
    // Halfway through, enabled again: the first tick stays due at 100 ms, not 150 ms.
    QTimer::singleShot(50, Qt::PreciseTimer, [this] { timer.SetEnabled(true); });
    EXPECT_EQ(TicksSeenAfter(125), 1);
    EXPECT_TRUE(timer.Enabled());
}

TEST_F(TimerTest, DisableAndEnableStartsAFreshInterval)
{
    timer.SetInterval(100);
    timer.SetEnabled(true);
    QTimer::singleShot(50, Qt::PreciseTimer, [this] {
        timer.SetEnabled(false);
        timer.SetEnabled(true);
    });
    // Restarted at 50 ms: nothing at 125 ms, the tick comes at 150 ms.
    EXPECT_EQ(TicksSeenAfter(125), 0);
    EXPECT_TRUE(WaitUntil([this] { return ticks == 1; }));
}

TEST_F(TimerTest, RepeatsWhileEnabledAndStopsWhenDisabled)
{
    timer.SetInterval(30);
    timer.OnTimer = [this](TObject*) {
        if (++ticks == 3)
            timer.SetEnabled(false);
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([this] { return ticks == 3; }));
    EXPECT_FALSE(timer.Enabled());
    // Three more intervals pass without a tick.
    EXPECT_EQ(TicksSeenAfter(100), 3);
}

TEST_F(TimerTest, AFailingTickIsReportedAndTheTimerGoesOn)
{
    timer.SetInterval(30);
    timer.OnTimer = [this](TObject*) {
        if (++ticks == 1)
            throw Exception("tick failed");
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([this] { return ticks == 2; }));
    timer.SetEnabled(false);
    EXPECT_EQ(errors, (std::vector<std::string>{"tick failed."}));
}

TEST_F(TimerTest, NewIntervalWhileRunningRestartsWithIt)
{
    timer.SetInterval(1000);
    timer.SetEnabled(true);
    timer.SetInterval(50);
    EXPECT_EQ(TicksSeenAfter(75), 1);
    timer.SetEnabled(false);
}

}  // namespace
