#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTimeReader.h"
#include "platform/runtime/Exceptions.h"

namespace {

struct Moment {
    int year, month, day, hour, minute, second, millisecond;
};

struct Accepted {
    std::string text;
    Moment expected;
};

// The clock is fixed so that the current year and the two-digit-year window are known.
class DateTimeReaderTest : public ::testing::Test {
protected:
    void SetUp() override { SetYear(2025); }
    void TearDown() override { SetClockSource({}); }

    static void SetYear(int year)
    {
        SetClockSource([year] {
            TSystemTime t;
            t.Year = year;
            t.Month = 6;
            t.Day = 15;
            t.Hour = 12;
            return t;
        });
    }

    static void ExpectAccepted(const std::vector<Accepted>& cases, const TFormatSettings& settings)
    {
        for (const Accepted& c : cases) {
            SCOPED_TRACE("text '" + c.text + "'");
            try {
                const TTimeStamp stamp = StrToDateTime(c.text, settings);
                const Moment& m = c.expected;
                EXPECT_EQ(stamp.Date, EncodeDayNumber(m.year, m.month, m.day));
                EXPECT_EQ(stamp.Time, ((m.hour * 60 + m.minute) * 60 + m.second) * 1000 + m.millisecond);
            } catch (const EConvertError& e) {
                ADD_FAILURE() << "rejected: " << e.Message();
            }
        }
    }

    static void ExpectRejected(const std::vector<std::string>& cases, const TFormatSettings& settings)
    {
        for (const std::string& text : cases) {
            SCOPED_TRACE("text '" + text + "'");
            try {
                StrToDateTime(text, settings);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), "'" + text + "' ist keine gültige Datums- und Uhrzeitangabe");
            }
        }
    }

    TFormatSettings settings_;  // German-style defaults
};

TEST_F(DateTimeReaderTest, ReadsDayMonthYearAndTime)
{
    ExpectAccepted(
        {
            {"1.5.2010 7:30:15", {2010, 5, 1, 7, 30, 15, 0}},
            {"01.05.2010 07:30:15", {2010, 5, 1, 7, 30, 15, 0}},
            {"1.5.2010 0:0:0", {2010, 5, 1, 0, 0, 0, 0}},
            {"31.12.9999 23:59:59", {9999, 12, 31, 23, 59, 59, 0}},
            {"1.1.0001 0:0:0", {1, 1, 1, 0, 0, 0, 0}},
            {"29.2.2024 12:0:0", {2024, 2, 29, 12, 0, 0, 0}},
            {"29.2.2000 12:0:0", {2000, 2, 29, 12, 0, 0, 0}},
            {"1.5.2010 7", {2010, 5, 1, 7, 0, 0, 0}},          // minute and second optional
            {"1.5.2010 7:30", {2010, 5, 1, 7, 30, 0, 0}},
            {"1.5.2010", {2010, 5, 1, 0, 0, 0, 0}},            // a bare date is its midnight
            {"1.5 7:30:15", {2025, 5, 1, 7, 30, 15, 0}},       // no year: the current one
            {"1.5.2010. 7:30:15", {2010, 5, 1, 7, 30, 15, 0}}, // one more date separator skipped
            {"1.5.2010 7:30:15 and then some", {2010, 5, 1, 7, 30, 15, 0}},
        },
        settings_);
}

TEST_F(DateTimeReaderTest, SkipsBlanksBeforeEveryNumberAndSeparator)
{
    ExpectAccepted(
        {
            {" 1. 5. 2010  7: 30: 15", {2010, 5, 1, 7, 30, 15, 0}},
            {"1 .5 .2010  7 :30 :15", {2010, 5, 1, 7, 30, 15, 0}},
            {"   1  .  5  .  2010    7  :  30  :  15  ", {2010, 5, 1, 7, 30, 15, 0}},
            {"1.5.2010 7:30:15 , 5", {2010, 5, 1, 7, 30, 15, 5}},
        },
        settings_);
}

TEST_F(DateTimeReaderTest, NumbersEndAtANonDigitOrOnceTheyReachOneThousand)
{
    ExpectAccepted(
        {
            {"1.5.2010 7x:30:15", {2010, 5, 1, 7, 0, 0, 0}},       // the rest after 7 is ignored
            {"1.5.2010 7:30x:15", {2010, 5, 1, 7, 30, 0, 0}},
            {"1.5.20105 7:30:15", {2010, 5, 1, 5, 0, 0, 0}},      // the fifth digit is the hour
            {"1.5.10000 7:30:15", {1000, 5, 1, 0, 0, 0, 0}},      // 1000 reached: the last 0 is the hour
            {"1.5.09999 7:30:15", {9999, 5, 1, 7, 30, 15, 0}},    // 0999 is still below 1000
            {"0000001.05.2010 7:30:15", {2010, 5, 1, 7, 30, 15, 0}},
        },
        settings_);
    ExpectRejected({"1.5.2010 7:30:155", "1.5.2010 12345:0:0"}, settings_);
}

TEST_F(DateTimeReaderTest, ShortYearsFallIntoTheHundredYearsFromFiftyYearsAgo)
{
    // Current year 2025: the window runs from 1975 to 2074.
    ExpectAccepted(
        {
            {"1.5.0 0:0:0", {2000, 5, 1, 0, 0, 0, 0}},
            {"1.5.00 0:0:0", {2000, 5, 1, 0, 0, 0, 0}},
            {"1.5.5 0:0:0", {2005, 5, 1, 0, 0, 0, 0}},
            {"1.5.74 0:0:0", {2074, 5, 1, 0, 0, 0, 0}},
            {"1.5.75 0:0:0", {1975, 5, 1, 0, 0, 0, 0}},
            {"1.5.99 0:0:0", {1999, 5, 1, 0, 0, 0, 0}},
            {"1.5.010 0:0:0", {10, 5, 1, 0, 0, 0, 0}},  // three digit characters: taken unchanged
            {"1.5.099 0:0:0", {99, 5, 1, 0, 0, 0, 0}},
            {"1.5.100 0:0:0", {100, 5, 1, 0, 0, 0, 0}},
        },
        settings_);
    ExpectRejected({"1.5.000 0:0:0", "1.5.0000 0:0:0"}, settings_);

    SetYear(2070);  // window 2020..2119
    ExpectAccepted({{"1.5.19 0:0:0", {2119, 5, 1, 0, 0, 0, 0}},
                    {"1.5.20 0:0:0", {2020, 5, 1, 0, 0, 0, 0}},
                    {"1.5 0:0:0", {2070, 5, 1, 0, 0, 0, 0}}},
                   settings_);
    SetYear(2050);  // window 2000..2099
    ExpectAccepted({{"1.5.0 0:0:0", {2000, 5, 1, 0, 0, 0, 0}}, {"1.5.99 0:0:0", {2099, 5, 1, 0, 0, 0, 0}}},
                   settings_);
}

TEST_F(DateTimeReaderTest, MillisecondsFollowTheDecimalSeparatorOfTheSettings)
{
    ExpectAccepted(
        {
            {"1.5.2010 7:30:15,5", {2010, 5, 1, 7, 30, 15, 5}},
            {"1.5.2010 7:30:15,999", {2010, 5, 1, 7, 30, 15, 999}},
            {"1.5.2010 7:30:15.5", {2010, 5, 1, 7, 30, 15, 0}},  // not the separator: ignored
        },
        settings_);
    ExpectRejected({"1.5.2010 7:30:15,1000", "1.5.2010 7:30:15,", "1.5.2010 7:30:15, x"}, settings_);

    TFormatSettings point = settings_;
    point.DecimalSeparator = '.';
    ExpectAccepted({{"1.5.2010 7:30:15.25", {2010, 5, 1, 7, 30, 15, 25}},
                    {"1.5.2010 7:30:15,25", {2010, 5, 1, 7, 30, 15, 0}}},
                   point);
    ExpectRejected({"1.5.2010 7:30:15."}, point);
}

TEST_F(DateTimeReaderTest, MarkersBeforeOrAfterTheTimeInAnyCase)
{
    ExpectAccepted(
        {
            {"1.5.2010 7:30:15 PM", {2010, 5, 1, 19, 30, 15, 0}},
            {"1.5.2010 7:30:15pm", {2010, 5, 1, 19, 30, 15, 0}},
            {"1.5.2010 7:30:15 am", {2010, 5, 1, 7, 30, 15, 0}},
            {"1.5.2010 7:30:15,5 Pm", {2010, 5, 1, 19, 30, 15, 5}},
            {"1.5.2010 7 PM", {2010, 5, 1, 19, 0, 0, 0}},
            {"1.5.2010 12:00:00 AM", {2010, 5, 1, 0, 0, 0, 0}},
            {"1.5.2010 12:00:00 PM", {2010, 5, 1, 12, 0, 0, 0}},
            {"1.5.2010 PM 7:30:15", {2010, 5, 1, 19, 30, 15, 0}},
            {"1.5.2010pm7:30", {2010, 5, 1, 19, 30, 0, 0}},
            {"1.5.2010 AM 12:30", {2010, 5, 1, 0, 30, 0, 0}},
            {"1.5.2010 PM 7:30 AM", {2010, 5, 1, 19, 30, 0, 0}},  // only one marker is read
        },
        settings_);
    ExpectRejected({"1.5.2010 13:30:15 PM", "1.5.2010 0:30 AM", "1.5.2010 PM 0:30", "1.5.2010 PM", "1.5.2010 P 7:30"},
                   settings_);
}

TEST_F(DateTimeReaderTest, MarkersMayBeTheUsersOwnTexts)
{
    TFormatSettings own = settings_;
    own.TimeAMString = "vorm.";
    own.TimePMString = "nachm.";
    ExpectAccepted(
        {
            {"1.5.2010 7:30:15 NACHM.", {2010, 5, 1, 19, 30, 15, 0}},
            {"1.5.2010 Vorm. 12:30", {2010, 5, 1, 0, 30, 0, 0}},
            {"1.5.2010 7:30:15 PM", {2010, 5, 1, 19, 30, 15, 0}},  // AM and PM stay understood
        },
        own);
    ExpectRejected({"1.5.2010 13:00 nachm."}, own);
}

TEST_F(DateTimeReaderTest, SeparatorsComeFromTheSettings)
{
    TFormatSettings other = settings_;
    other.DateSeparator = '/';
    other.TimeSeparator = '.';
    ExpectAccepted({{"1/5/2010 7.30.15", {2010, 5, 1, 7, 30, 15, 0}}}, other);
    ExpectRejected({"1.5.2010 7:30:15"}, other);
}

TEST_F(DateTimeReaderTest, RejectsMissingNumbersAndDatesOrTimesThatDoNotExist)
{
    ExpectRejected(
        {
            "",
            "   ",
            "29.2.2023 0:0:0",
            "29.2.1900 0:0:0",
            "32.1.2010 0:0:0",
            "31.4.2010 0:0:0",
            "0.1.2010 0:0:0",
            "1.0.2010 0:0:0",
            "1.13.2010 0:0:0",
            "1.5.2010 24:0:0",
            "1.5.2010 0:60:0",
            "1.5.2010 0:0:60",
            ".5.2010 0:0:0",
            "1..2010 0:0:0",
            "1.5. 0:0:0",
            "1.5.2010 :0:0",
            "1.5.2010 7::0",
            "1.5.2010 7:30:",
            "1.5.2010 x:0:0",
            "x.5.2010 0:0:0",
            "1",
            "1 5 2010 0:0:0",
            "1.5.2010 -7:0:0",
        },
        settings_);
}

TEST_F(DateTimeReaderTest, DefaultOverloadUsesTheProcessSettings)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = '.';
    const TTimeStamp stamp = StrToDateTime("1.5.2010 7:30:15.5");
    FormatSettings() = saved;
    EXPECT_EQ(stamp.Time, (7 * 3600 + 30 * 60 + 15) * 1000 + 5);
    EXPECT_EQ(StrToDateTime("1.5.2010 7:30:15.5").Time, (7 * 3600 + 30 * 60 + 15) * 1000);
}

} // namespace
