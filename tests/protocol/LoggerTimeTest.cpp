/*
 * Checks the conversions between date and time text and an unsigned 32-bit count of seconds since
 * 1.1.1970, in both directions. The request side joins six typed fields into one text, parses it
 * and subtracts an offset in hours; the display side adds the offset and formats the result. Both
 * calculate modulo 2^32, so many expected values in the tables are wrapped ones. Parsing and
 * formatting also depend on shared format settings and a clock source, which the fixture sets
 * before a test and replaces after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FormatSettings.h"
#include "protocol/LoggerTime.h"

namespace {

struct Fields {
    std::string day, month, year, hour, minute, second;
};

std::string Join(const Fields& f)
{
    return JoinDateTimeText(f.day, f.month, f.year, f.hour, f.minute, f.second);
}

constexpr uint32_t May2010 = 1272672000;  // 1.5.2010 0:00:00 UTC
// 7:30:15 is 27015 seconds into the day, which makes this 1272699015.
constexpr uint32_t May2010At073015 = May2010 + 7 * 3600 + 30 * 60 + 15;

// German-style settings and a clock fixed in 2025, so that short years are known.
class LoggerTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FormatSettings() gives access to shared state, so the old value has to be saved before
        // the defaults overwrite it. Tests of this fixture start from the defaults anyway; writing
        // the old value back protects other tests in the same program.
        saved_ = FormatSettings();
        FormatSettings() = TFormatSettings();
        SetClockSource([] {
            TSystemTime t;
            t.Year = 2025;
            t.Month = 3;
            t.Day = 9;
            return t;
        });
    }
    void TearDown() override
    {
        SetClockSource({});
        FormatSettings() = saved_;
    }

    static void ExpectDateTimeError(const std::string& text, int32_t offset = 0)
    {
        SCOPED_TRACE("text '" + text + "'");
        try {
            RequestSecs(text, offset);
            // Reached only when nothing was thrown. It records a failure without ending the test,
            // so a loop over a table goes on to its other rows.
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' ist keine gültige Datums- und Uhrzeitangabe");
        }
    }

private:
    TFormatSettings saved_;
};

TEST_F(LoggerTimeTest, JoinsTheFieldsExactlyAsTyped)
{
    EXPECT_EQ(Join({"1", "5", "2010", "0", "0", "0"}), "1.5.2010 0:0:0");
    EXPECT_EQ(Join({" 01", "5 ", "", "7x", "", " "}), " 01.5 . 7x:: ");
}

TEST_F(LoggerTimeTest, RequestSecondsWrapAroundInThirtyTwoBits)
{
    struct Case {
        std::string text;
        int32_t offset;
        uint32_t secs;
    };
    // The offset is subtracted: 7:30:15 with offset 2 gives 7200 seconds less. 2147483647 * 3600
    // is -3600 modulo 2^32, and subtracting that from 0 leaves 3600; INT32_MIN * 3600 is a
    // multiple of 2^32 and leaves 0.
    const std::vector<Case> cases = {
        {"1.1.1970 0:0:0", 0, 0},
        {"1.1.1970 1:0:0", 1, 0},
        {"31.12.1969 23:0:0", 0, 0xFFFFF1F0u},  // -3600
        {"1.1.1970 0:0:0", 1, 0xFFFFF1F0u},
        {"7.2.2106 6:28:15", 0, 0xFFFFFFFFu},
        {"7.2.2106 6:28:16", 0, 0},
        {"7.2.2106 8:28:16", 2, 0},
        {"13.12.1901 20:45:52", 0, 0x80000000u},
        {"13.12.1901 20:45:51", 0, 0x7FFFFFFFu},
        {"1.1.0001 0:0:0", 0, 2288912640u},     // low 32 bits of -62135596800
        {"31.12.9999 23:59:59", 0, 4294197631u},
        {"1.5.2010 7:30:15", 0, May2010At073015},
        {"1.5.2010 7:30:15", 2, May2010At073015 - 7200},
        {"1.5.2010 7:30:15", -5, May2010At073015 + 18000},
        {"1.1.1970 0:0:0", 2147483647, 3600},   // offset * 3600 wraps as well
        {"1.1.1970 0:0:0", INT32_MIN, 0},
        {"1.1.1970 0:0:1,999", 0, 1},           // milliseconds below a second dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "' offset " + std::to_string(c.offset));
        EXPECT_EQ(RequestSecs(c.text, c.offset), c.secs);
        // StrToLoggerSecs takes no offset, so the expected value holds for it only in rows with
        // offset 0.
        if (c.offset == 0) {
            EXPECT_EQ(StrToLoggerSecs(c.text), c.secs);
        }
    }
}

TEST_F(LoggerTimeTest, FieldsAsTheUserMayTypeThem)
{
    struct Case {
        Fields fields;
        uint32_t secs;
    };
    // Reading stops at a character that cannot continue the time, and the rest goes unchecked:
    // 7x:99:99 counts as 7:00:00. A year takes at most four digits, so 20105 is read as 2010 and
    // the leftover 5 becomes the hour. The century window is for one or two digits: 10 means 2010,
    // but 010 is the year 10.
    const std::vector<Case> cases = {
        {{" 1", " 5", " 2010", " 7", " 30", " 15"}, May2010At073015},
        {{"1 ", "5 ", "2010 ", "7 ", "30 ", "15"}, May2010At073015},
        {{"01", "05", "2010", "07", "30", "15"}, May2010At073015},
        {{"1", "5", "2010", "7", "30", "15,5"}, May2010At073015},
        {{"1", "5", "2010", "7", "30", "15,999"}, May2010At073015},
        {{"1", "5", "2010", "7", "30", "15.5"}, May2010At073015},
        {{"1", "5", "2010", "7x", "99", "99"}, May2010 + 7 * 3600},
        {{"1", "5", "2010", "7", "30x", "abc"}, May2010 + 7 * 3600 + 30 * 60},
        {{"1", "5", "20105", "7", "30", "15"}, May2010 + 5 * 3600},
        {{"1", "5", "2010", "7", "30", "15 PM"}, May2010At073015 + 12 * 3600},
        {{"1", "5", "2010", "7", "30", "15 am"}, May2010At073015},
        {{"1", "5", "10", "7", "30", "15"}, May2010At073015},  // short year, window 1975..2074
        {{"1", "5", "0", "0", "0", "0"}, 957139200},         // 1.5.2000
        {{"1", "5", "00", "0", "0", "0"}, 957139200},
        {{"1", "5", "010", "0", "0", "0"}, 2583277440u},      // the year 10, wrapped
    };
    for (const Case& c : cases) {
        const std::string text = Join(c.fields);
        SCOPED_TRACE("text '" + text + "'");
        EXPECT_EQ(StrToLoggerSecs(text), c.secs);
    }
}

TEST_F(LoggerTimeTest, InvalidDateTimesNameTheWholeText)
{
    // An empty field fails even when the fields before it are complete, unlike junk behind a
    // number. 000 fails because three digits are taken literally, while 0 and 00 mean 2000.
    const std::vector<Fields> cases = {
        {"29", "2", "2023", "0", "0", "0"},
        {"1", "13", "2010", "0", "0", "0"},
        {"1", "5", "2010", "24", "0", "0"},
        {"1", "5", "2010", "0", "60", "0"},
        {"1", "5", "2010", "0", "0", "60"},
        {"", "5", "2010", "0", "0", "0"},
        {"1", "", "2010", "0", "0", "0"},
        {"1", "5", "", "0", "0", "0"},
        {"1", "5", "2010", "", "0", "0"},
        {"1", "5", "2010", "0", "", "0"},
        {"1", "5", "2010", "0", "0", ""},
        {"1", "5", "2010", "7", "30", "15,1000"},
        {"1", "5", "2010", "7", "30", "15,"},
        {"1", "5", "2010", "13", "30", "15 PM"},
        {"1", "5", "000", "0", "0", "0"},
        {"1", "5", "2010", "x", "0", "0"},
    };
    for (const Fields& f : cases)
        ExpectDateTimeError(Join(f));
}

TEST_F(LoggerTimeTest, DisplayTimeInTheDefaultDateTimeForm)
{
    struct Case {
        uint32_t timeSecs;
        int32_t offset;
        std::string text;
    };
    // The offset is added here, the reverse of RequestSecs, and the sum wraps: 0 with offset -5
    // lands five hours before 7.2.2106 6:28:16. At exactly midnight the time part is left out.
    const std::vector<Case> cases = {
        {0, 0, "01.01.1970"},
        {86399, 0, "01.01.1970 23:59:59"},
        {86400, 0, "02.01.1970"},
        {0, -5, "07.02.2106 01:28:16"},
        {0xFFFFFFFFu, 0, "07.02.2106 06:28:15"},
        {0xFFFFFFFFu, 1, "01.01.1970 00:59:59"},
        {May2010At073015 - 7200, 2, "01.05.2010 07:30:15"},
        {0x80000000u, 0, "19.01.2038 03:14:08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("secs " + std::to_string(c.timeSecs) + " offset " + std::to_string(c.offset));
        EXPECT_EQ(DisplayTime(c.timeSecs, c.offset), c.text);
        if (c.offset == 0) {
            EXPECT_EQ(LoggerSecsToStr(c.timeSecs), c.text);
        }
    }
}

TEST_F(LoggerTimeTest, DisplayFollowsTheUsersSettings)
{
    FormatSettings().TwelveHour = true;
    // The slashes stand for DateSeparator, which is why the expected texts show dashes.
    FormatSettings().ShortDateFormat = "yyyy/mm/dd";
    FormatSettings().DateSeparator = '-';
    EXPECT_EQ(LoggerSecsToStr(86399), "1970-01-01 11:59:59 PM");
    EXPECT_EQ(LoggerSecsToStr(3600), "1970-01-01 01:00:00 AM");
}

TEST_F(LoggerTimeTest, DisplayedTextReadsBackToTheSameSeconds)
{
    // The counter has 64 bits because a 32-bit one could never exceed 0xFFFFFFFF and the loop
    // would not end. The step is 733103 seconds, or 8 days and 41903 seconds, so both the date and
    // the time of day move.
    for (uint64_t secs = 0; secs <= 0xFFFFFFFFull; secs += 104729 * 7) {
        const std::string text = LoggerSecsToStr(static_cast<uint32_t>(secs));
        SCOPED_TRACE(text);
        ASSERT_EQ(StrToLoggerSecs(text), secs);
    }
    // The last step of the loop is 4294517374, so the largest value needs a check of its own.
    EXPECT_EQ(StrToLoggerSecs(LoggerSecsToStr(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

} // namespace
