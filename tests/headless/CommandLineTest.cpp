// The program's options: what each one sets, what is refused, and how they fill the window.
#include <gtest/gtest.h>

#include "platform/components/Application.h"
#include "platform/runtime/Clock.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"

namespace {

CommandLine Parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("/opt/kalvex/kalvex_logger_client"));
    return ParseCommandLine(arguments);
}

std::vector<std::string> Fields(const DateTimeFields& f)
{
    return {f.day, f.month, f.year, f.hour, f.minute, f.second};
}

TEST(SplitDateTimeTextTest, SplitsIntoTheSixFieldTextsUnchecked)
{
    const struct {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"1.5.2010 0:0:0", {"1", "5", "2010", "0", "0", "0"}},
        {"31.12.1999 23:59:59", {"31", "12", "1999", "23", "59", "59"}},
        // Not checked: the window's own conversion reports what it cannot read.
        {"x.13.-1 99:a:", {"x", "13", "-1", "99", "a", ""}},
        {"..  ::", {"", "", "", " ", "", ""}},
        // Only the first blank separates date and time.
        {"1.5.2010 0:0:0 1", {"1", "5", "2010", "0", "0", "0 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto fields = SplitDateTimeText(c.text);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(Fields(*fields), c.fields);
    }
}

TEST(SplitDateTimeTextTest, RefusesTextsThatDoNotSplitIntoSixParts)
{
    for (const char* text : {"", "1.5.2010", "1.5.2010T0:0:0", "1.5 0:0:0", "1.5.2010.1 0:0:0", "1.5.2010 0:0",
                             "1.5.2010 0:0:0:0", "2010-05-01 00:00:00", " 1.5.2010 0:0:0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SplitDateTimeText(text).has_value());
    }
}

TEST(ParseCommandLineTest, NoArgumentsLeaveEverythingAsDesigned)
{
    const CommandLine commandLine = Parse({});
    EXPECT_TRUE(commandLine.error.empty());
    EXPECT_FALSE(commandLine.helpRequested);
    const ClientOptions& options = commandLine.options;
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.address || options.port || options.start || options.stop || options.utcOffset ||
                 options.csvPath);
}

TEST(ParseCommandLineTest, ReadsEveryOptionAsGiven)
{
    const CommandLine commandLine =
        Parse({"--headless", "--address", "127.0.0.1", "--port=0x10", "--start", "1.5.2010 0:0:0", "--stop",
               "20.5.2010 14:5:9", "--utc-offset", "-3", "--csv", "out dir/records.csv"});
    ASSERT_TRUE(commandLine.error.empty()) << commandLine.error;
    const ClientOptions& options = commandLine.options;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.address, "127.0.0.1");
    EXPECT_EQ(options.port, "0x10");  // a text for the field, read by the window's integer reader
    ASSERT_TRUE(options.start && options.stop);
    EXPECT_EQ(Fields(*options.start), (std::vector<std::string>{"1", "5", "2010", "0", "0", "0"}));
    EXPECT_EQ(Fields(*options.stop), (std::vector<std::string>{"20", "5", "2010", "14", "5", "9"}));
    EXPECT_EQ(options.utcOffset, "-3");
    EXPECT_EQ(options.csvPath, "out dir/records.csv");
}

TEST(ParseCommandLineTest, RefusesWhatItCannotRead)
{
    const struct {
        QStringList arguments;
        const char* errorPart;
    } cases[] = {
        {{"--csv"}, "--csv"},
        {{"--bogus"}, "bogus"},
        {{"--headless", "extra"}, "'extra'"},
        {{"--start", "1.5.2010"}, "--start '1.5.2010'"},
        {{"--stop", "20.5.2010 14:5"}, "--stop '20.5.2010 14:5'"},
        {{"--headless", "--address", "127.0.0.1", "--chart-all-bits"}, "--chart-all-bits needs --chart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine commandLine = Parse(c.arguments);
        EXPECT_NE(commandLine.error.find(c.errorPart), std::string::npos) << commandLine.error;
        EXPECT_FALSE(commandLine.helpRequested);
    }
}

TEST(ParseCommandLineTest, HelpNamesTheProgramEveryOptionAndTheExitStatuses)
{
    EXPECT_TRUE(Parse({"-h"}).helpRequested);
    const CommandLine commandLine = Parse({"--headless", "--help"});
    ASSERT_TRUE(commandLine.helpRequested);
    const std::string& help = commandLine.helpText;
    EXPECT_EQ(help.rfind("Usage: kalvex_logger_client [options]", 0), 0u) << help;
    for (const char* part : {"--address", "--port", "--start", "--stop", "--utc-offset", "--csv", "--headless",
                             "D.M.Y h:m:s", "offscreen", "Standard output", "Standard error", "terminal",
                             "0  the data was requested", "2  the logger denied access", "1  every other ending",
                             "RFC 4180", "TimeUtc", "TimeLocal", "ErrorCounter0..2"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(help.find(part), std::string::npos);
    }
}

class PrefillFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockSource([] { return TSystemTime{2010, 5, 20, 14, 5, 9, 0}; });
        Application().SetErrorBox([](const std::string&, const std::string&) {});
    }
    void TearDown() override
    {
        Application().SetErrorBox({});
        SetClockSource({});
    }

    static std::vector<std::string> Texts(const std::vector<TEdit*>& edits)
    {
        std::vector<std::string> texts;
        for (const TEdit* edit : edits)
            texts.push_back(edit->Text());
        return texts;
    }
    static std::vector<std::string> StartTexts(const TForm1& f)
    {
        return Texts({f.ed_day0.get(), f.ed_month0.get(), f.ed_year0.get(), f.ed_hour0.get(), f.ed_minute0.get(),
                      f.ed_second0.get()});
    }
    static std::vector<std::string> StopTexts(const TForm1& f)
    {
        return Texts({f.ed_day1.get(), f.ed_month1.get(), f.ed_year1.get(), f.ed_hour1.get(), f.ed_minute1.get(),
                      f.ed_second1.get()});
    }
};

TEST_F(PrefillFormTest, OptionsFillTheirFieldsAndNothingElse)
{
    TForm1 designed;
    TForm1 form;
    PrefillForm(Parse({"--port", "1234", "--stop", "2.6.2011 3:4:5"}).options, form);
    EXPECT_EQ(form.ed_port->Text(), "1234");
    EXPECT_EQ(StopTexts(form), (std::vector<std::string>{"2", "6", "2011", "3", "4", "5"}));
    EXPECT_EQ(form.ed_ip->Text(), designed.ed_ip->Text());
    EXPECT_EQ(form.ed_utcoffset->Text(), "2");
    EXPECT_EQ(StartTexts(form), StartTexts(designed));

    PrefillForm(Parse({"--address", "127.0.0.1", "--start", "3.4.2009 1:2:3", "--utc-offset", "x"}).options, form);
    EXPECT_EQ(form.ed_ip->Text(), "127.0.0.1");
    EXPECT_EQ(StartTexts(form), (std::vector<std::string>{"3", "4", "2009", "1", "2", "3"}));
    EXPECT_EQ(form.ed_utcoffset->Text(), "x");
    EXPECT_EQ(form.ed_port->Text(), "1234");
}

}  // namespace
