/*
 * Checks DateTimeToStr against literal texts and then against StrToDateTime, its counterpart.
 * Pairs of stamp and text go through one helper, under default settings or altered copies of them.
 * Later tests cover date format tokens, a time of day outside its own day, and a sweep over the
 * calendar in which every written text must read back to the same stamp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/DateTimeReader.h"
#include "platform/runtime/DateTimeWriter.h"

namespace {

// Date becomes a day number and Time the milliseconds since midnight: 07:30:15 gives ((7 * 60 +
// 30) * 60 + 15) * 1000 = 27015000.
TTimeStamp Stamp(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    TTimeStamp stamp;
    stamp.Date = EncodeDayNumber(year, month, day);
    stamp.Time = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
    return stamp;
}

struct Written {
    TTimeStamp stamp;
    std::string text;
};

void ExpectWritten(const std::vector<Written>& cases, const TFormatSettings& settings)
{
    // EXPECT rather than ASSERT lets the remaining cases run after a failure; the trace tells
    // which one failed.
    for (const Written& c : cases) {
        SCOPED_TRACE("expected '" + c.text + "'");
        EXPECT_EQ(DateTimeToStr(c.stamp, settings), c.text);
    }
}

// The time is dropped when its whole seconds are zero, so 999 ms after midnight still gives the
// bare date, while one second brings back all three parts.
TEST(DateTimeWriter, ShortDateThenTheTimeUnlessItIsMidnight)
{
    ExpectWritten(
        {
            {Stamp(2010, 5, 1, 7, 30, 15), "01.05.2010 07:30:15"},
            {Stamp(2010, 5, 1, 0, 0, 0), "01.05.2010"},
            {Stamp(2010, 5, 1, 0, 0, 0, 999), "01.05.2010"},  // milliseconds are not shown
            {Stamp(2010, 5, 1, 0, 0, 1), "01.05.2010 00:00:01"},
            {Stamp(2010, 5, 1, 0, 1, 0), "01.05.2010 00:01:00"},
            {Stamp(1970, 1, 1, 23, 59, 59), "01.01.1970 23:59:59"},
            {Stamp(2106, 2, 7, 6, 28, 15), "07.02.2106 06:28:15"},
            {Stamp(5, 12, 31, 12, 0, 0), "31.12.0005 12:00:00"},
        },
        TFormatSettings());
}

TEST(DateTimeWriter, TimeFollowsTheHourSettings)
{
    TFormatSettings noZero;
    noZero.HourLeadingZero = false;
    ExpectWritten({{Stamp(2010, 5, 1, 7, 5, 9), "01.05.2010 7:05:09"},
                   {Stamp(2010, 5, 1, 17, 5, 9), "01.05.2010 17:05:09"}},
                  noZero);

    // On the twelve-hour clock both hour 0 and hour 12 are written as 12, and the marker tells
    // them apart. Exact midnight still drops the time, and the marker with it.
    TFormatSettings twelve;
    twelve.TwelveHour = true;
    ExpectWritten(
        {
            {Stamp(2010, 5, 1, 19, 30, 15), "01.05.2010 07:30:15 PM"},
            {Stamp(2010, 5, 1, 7, 30, 15), "01.05.2010 07:30:15 AM"},
            {Stamp(2010, 5, 1, 0, 30, 0), "01.05.2010 12:30:00 AM"},
            {Stamp(2010, 5, 1, 12, 0, 1), "01.05.2010 12:00:01 PM"},
            {Stamp(2010, 5, 1, 0, 0, 0), "01.05.2010"},
        },
        twelve);

    // A copy of the twelve-hour settings, since the marker texts need that clock; the hour then
    // loses its zero as well, 19 becoming 7.
    TFormatSettings before = twelve;
    before.MarkerBeforeTime = true;
    before.HourLeadingZero = false;
    before.TimeAMString = "vorm.";
    before.TimePMString = "nachm.";
    before.TimeSeparator = '.';
    ExpectWritten({{Stamp(2010, 5, 1, 19, 30, 15), "01.05.2010 nachm. 7.30.15"},
                   {Stamp(2010, 5, 1, 11, 59, 59), "01.05.2010 vorm. 11.59.59"}},
                  before);
}

// The separator setting replaces '/' alone: "yyyy-mm-dd" keeps its dashes although the separator
// is '/'. Midnight stamps keep the time out of the texts.
TEST(DateTimeWriter, ShortDateFormatTokens)
{
    struct Case {
        std::string format;
        char separator;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"dd.mm.yyyy", '.', "01.05.2005"},
        {"d.m.yyyy", '.', "1.5.2005"},
        {"m/d/yy", '/', "5/1/05"},
        {"dd/mm/yyyy", '-', "01-05-2005"},  // '/' stands for the date separator
        {"yyyy-mm-dd", '/', "2005-05-01"},
        {"YYYY.MM.DD", '.', "2005.05.01"},
        {"d. m. yy", '.', "1. 5. 05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + c.format);
        TFormatSettings settings;
        settings.ShortDateFormat = c.format;
        settings.DateSeparator = c.separator;
        EXPECT_EQ(DateTimeToStr(Stamp(2005, 5, 1, 0, 0, 0), settings), c.text);
    }
}

TEST(DateTimeWriter, TimeBeyondOneDayCarriesIntoTheDate)
{
    // 86401000 ms is one day and one second, so the date moves on by one. -1000 ms borrows a day
    // and leaves 86399000 ms, which is 23:59:59 on April 30.
    TTimeStamp stamp = Stamp(2010, 5, 1, 0, 0, 0);
    stamp.Time = 86400000 + 1000;
    EXPECT_EQ(DateTimeToStr(stamp, TFormatSettings()), "02.05.2010 00:00:01");
    stamp.Time = -1000;
    EXPECT_EQ(DateTimeToStr(stamp, TFormatSettings()), "30.04.2010 23:59:59");
}

TEST(DateTimeWriter, WhatItWritesReadsBackUnchanged)
{
    TFormatSettings twelve;
    twelve.TwelveHour = true;
    TFormatSettings before = twelve;
    before.MarkerBeforeTime = true;
    for (const TFormatSettings& settings : {TFormatSettings(), twelve, before}) {
        // The steps of 9973 days and 3607 seconds keep the run short while day, month, minute and
        // second all vary. Second 0 covers the text without a time, which must read back as Time
        // 0. Stamps hold whole seconds because milliseconds are not written and could not return.
        for (int32_t date = EncodeDayNumber(1, 1, 1); date < 3652059; date += 9973) {
            for (int32_t seconds = 0; seconds < 86400; seconds += 3607) {
                TTimeStamp stamp;
                stamp.Date = date;
                stamp.Time = seconds * 1000;
                const std::string text = DateTimeToStr(stamp, settings);
                SCOPED_TRACE(text);
                const TTimeStamp back = StrToDateTime(text, settings);
                ASSERT_EQ(back.Date, stamp.Date);
                ASSERT_EQ(back.Time, stamp.Time);
            }
        }
    }
}

} // namespace
