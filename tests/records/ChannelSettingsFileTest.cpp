// The channels file: what it sets, what is written back, and every bad file refused with
// its line number and why.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/ChannelSettingsFile.h"

namespace {

// Dereferences the parse result unchecked, so the text must be a valid channel id. A misspelt id
// in a test is undefined behaviour here, not a failed expectation.
ChannelId Id(const char* text)
{
    return *ChannelId::Parse(text);
}

TEST(ChannelSettingsFileTest, ReadsTheExampleAndShowsScaledValues)
{
    // Two sections, one for a counter with a scale and one for a bit with a name alone. Keys
    // belong to the last section line above them.
    const ChannelSettings settings = ReadChannelSettings("[CounterValue0]\n"
                                                         "name=Pump 1 runtime\n"
                                                         "unit=h\n"
                                                         "scale=0.000277777778\n"
                                                         "[Outputs.3]\n"
                                                         "name=Valve 3\n");
    EXPECT_EQ(settings.DisplayName(Id("CounterValue0")), "Pump 1 runtime");
    EXPECT_EQ(settings.Of(Id("CounterValue0")).unit, "h");
    // 7200 x 0.000277777778 is 2.0000000016, so the comparison needs a tolerance. 1e-8 is wide
    // enough for the rounded scale and still far below one count.
    EXPECT_NEAR(settings.ShownValue(Id("CounterValue0"), 7200), 2.0, 1e-8);  // the scale is rounded
    EXPECT_EQ(settings.DisplayName(Id("Outputs.3")), "Valve 3");
    EXPECT_EQ(settings.ShownValue(Id("Outputs.3"), 1), 1.0);
    // Channels the file does not name keep their ids and raw values.
    EXPECT_EQ(settings.DisplayName(Id("CounterValue1")), "CounterValue1");
    // A double holds every 32-bit whole number exactly, so the largest raw value can be compared
    // without a tolerance.
    EXPECT_EQ(settings.ShownValue(Id("CounterValue1"), 4294967295u), 4294967295.0);
}

TEST(ChannelSettingsFileTest, TakesCommentsBlanksCrlfAndAByteOrderMark)
{
    // One text gathers the tolerated variations: blanks around the section line, the key and the
    // value, a signed or exponent number, and both comment signs. A semicolon starts a comment
    // only at the start of a line, so the one inside the name stays, and the markup is kept as
    // plain characters.
    const ChannelSettings settings = ReadChannelSettings("\xEF\xBB\xBF; plant north\r\n"
                                                         "\r\n"
                                                         "  [ErrorCounter2]  \r\n"
                                                         "# a comment\r\n"
                                                         "name \t=  Überlauf; <b>not bold</b>  \r\n"
                                                         "offset = -1.5e3\r\n"
                                                         "scale=+2\r\n"
                                                         "shown=false\r\n"
                                                         "unit=\r\n");
    const ChannelSetting& setting = settings.Of(Id("ErrorCounter2"));
    EXPECT_EQ(setting.name, "Überlauf; <b>not bold</b>");
    EXPECT_EQ(setting.unit, "");
    EXPECT_EQ(setting.scale, 2.0);
    EXPECT_EQ(setting.offset, -1500.0);
    EXPECT_FALSE(setting.shown);
    // The scale is applied before the offset: 1000 x 2 - 1500 is 500. The other order would give
    // -1000.
    EXPECT_EQ(settings.ShownValue(Id("ErrorCounter2"), 1000), 500.0);
    // An empty text is a valid file that sets nothing, and so is one holding only comments and
    // blank lines.
    EXPECT_TRUE(ReadChannelSettings("").AllDefault());
    EXPECT_TRUE(ReadChannelSettings("; nothing set\n\n").AllDefault());
}

TEST(ChannelSettingsFileTest, WritesWhatDiffersAndReadsItBackTheSame)
{
    ChannelSettings settings;
    // The braces fill the setting by position: name, unit, scale, offset, shown. Reordering the
    // members of the type would silently change what these tests set wherever the types still fit.
    settings.Set(Id("CounterValue0"), {"Pump 1 runtime", "h", 1.0 / 3600, 0, true});
    settings.Set(Id("CounterValue5"), {"", "", 1, -273.15, true});
    // The name holds an equals sign of its own, so reading it back works only if a line is split
    // at its first one. The scale and offset lie far apart to show that the exponent form survives
    // as well.
    settings.Set(Id("ErrorCounter0"), {"Größe = 3", "m³", 1e-300, 1e300, false});
    settings.Set(Id("Alarms.31"), {"Door open", "", 1, 0, false});
    const std::string text = ChannelSettingsText(settings);
    // Only what differs from the default is written: CounterValue0 has no offset or shown line,
    // and CounterValue5 has nothing but its offset. A blank line separates sections and none
    // follows the last. The scale of 1/3600 gets as many digits as it takes to read back the
    // identical double.
    EXPECT_EQ(text,
              "[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.0002777777777777778\n\n"
              "[CounterValue5]\noffset=-273.15\n\n"
              "[ErrorCounter0]\nname=Größe = 3\nunit=m³\nscale=1e-300\noffset=1e+300\nshown=false\n\n"
              "[Alarms.31]\nname=Door open\nshown=false\n");
    // Comparing the whole settings objects also catches a channel that gained a setting it should
    // not have.
    EXPECT_EQ(ReadChannelSettings(text), settings);
    EXPECT_EQ(ChannelSettingsText(ChannelSettings()), "");

    // Decimals: kept as set, empty and -1 read as automatic, which is never written.
    ChannelSettings decimals = ReadChannelSettings("[CounterValue1]\ndecimals=0\n[CounterValue2]\ndecimals=9\n"
                                                   "[CounterValue3]\ndecimals=\n[CounterValue4]\ndecimals=-1\n");
    // What each of the four sections must yield. An explicit 0 is a real choice and must not be
    // mistaken for unset, which is why automatic is -1 and not 0.
    const struct {
        const char* channel;
        int decimals;
    } kept[] = {{"CounterValue1", 0}, {"CounterValue2", 9}, {"CounterValue3", -1}, {"CounterValue4", -1}};
    for (const auto& c : kept)
        EXPECT_EQ(decimals.Of(Id(c.channel)).decimals, c.decimals) << c.channel;
    // CounterValue3 and CounterValue4 end up at the default, so their sections disappear
    // altogether instead of being written empty.
    EXPECT_EQ(ChannelSettingsText(decimals), "[CounterValue1]\ndecimals=0\n\n[CounterValue2]\ndecimals=9\n");
    EXPECT_EQ(ReadChannelSettings(ChannelSettingsText(decimals)), decimals);

    // Limits in the channel's unit, each on its own; empty: none.
    ChannelSettings limits =
        ReadChannelSettings("[CounterValue0]\nscale=0.5\nlow=-2.5\nhigh=850\n[CounterValue1]\nhigh=2e3\n"
                            "[CounterValue2]\nlow=\nhigh=\n");
    // The scale of 0.5 in the same section does not touch the limits: they are stored as typed, in
    // shown units, not converted to raw counts.
    EXPECT_EQ(limits.Of(Id("CounterValue0")).low, -2.5);
    EXPECT_EQ(limits.Of(Id("CounterValue0")).high, 850.0);
    // An unset limit tests as false. That keeps it apart from a limit of 0, which a plain number
    // could not do.
    EXPECT_FALSE(limits.Of(Id("CounterValue1")).low);
    EXPECT_EQ(limits.Of(Id("CounterValue1")).high, 2000.0);
    EXPECT_TRUE(limits.Of(Id("CounterValue2")).IsDefault());
    // Numbers are written in a form of their own, not as typed: 2e3 comes back as 2000.
    // CounterValue2, whose limits were both empty, leaves no section.
    EXPECT_EQ(ChannelSettingsText(limits),
              "[CounterValue0]\nscale=0.5\nlow=-2.5\nhigh=850\n\n[CounterValue1]\nhigh=2000\n");
    EXPECT_EQ(ReadChannelSettings(ChannelSettingsText(limits)), limits);

    QTemporaryDir dir;
    const QString path = dir.filePath("press.ini");
    // The same settings once more, now through a file on disk, so that encoding and line ends are
    // covered too. The directory is removed when the test ends.
    SaveChannelSettingsFile(path, settings);
    EXPECT_EQ(ReadChannelSettingsFile(path), settings);
}

// The device's zone and gap come first, in a section of their own, each only when set.
TEST(ChannelSettingsFileTest, TheDevicesZoneAndGapAreKeptBesideItsChannels)
{
    // The four combinations of zone and gap, set or not. An empty zone and a gap of 0 stand for
    // unset, so neither gets a line, and with both unset the [Device] section goes as well.
    const struct {
        const char* zone;
        double gap;
        const char* text;
    } cases[] = {
        {"Europe/Berlin", 90, "[Device]\ntimeZone=Europe/Berlin\ngapSeconds=90\n\n[CounterValue0]\nunit=h\n"},
        {"UTC", 0, "[Device]\ntimeZone=UTC\n\n[CounterValue0]\nunit=h\n"},
        {"", 0.5, "[Device]\ngapSeconds=0.5\n\n[CounterValue0]\nunit=h\n"},
        {"", 0, "[CounterValue0]\nunit=h\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ChannelSettings settings;
        // One channel setting is present in every case, which fixes the place of the device's
        // section: ahead of the channels, with a blank line between.
        settings.Set(Id("CounterValue0"), {"", "h", 1, 0, true});
        settings.SetTimeZone(c.zone);
        settings.SetGapSeconds(c.gap);
        EXPECT_EQ(ChannelSettingsText(settings), c.text);
        const ChannelSettings back = ReadChannelSettings(c.text);
        // Checked in both directions, settings to text and text to settings. The getters are
        // compared as well, because an equality that ignored zone or gap would hide their loss.
        EXPECT_EQ(back, settings);
        EXPECT_EQ(back.TimeZone(), c.zone);
        EXPECT_EQ(back.GapSeconds(), c.gap);
    }
    // A zone alone is a setting: the device is not all default.
    ChannelSettings zoneOnly;
    zoneOnly.SetTimeZone("America/New_York");
    EXPECT_FALSE(zoneOnly.AllDefault());
    // Equality has to include the zone, or a change of the zone alone would look like no change.
    EXPECT_NE(zoneOnly, ChannelSettings());
    // Written as the system names it.
    zoneOnly.SetTimeZone("utc");
    EXPECT_EQ(zoneOnly.TimeZone(), "UTC");
    EXPECT_THROW(zoneOnly.SetTimeZone("Nowhere"), std::invalid_argument);
    // NaN fails every comparison, so a check for a gap below 0 would not catch it by itself.
    EXPECT_THROW(zoneOnly.SetGapSeconds(std::nan("")), std::invalid_argument);
    EXPECT_EQ(zoneOnly.TimeZone(), "UTC") << "a refused setting changed it";
}

TEST(ChannelSettingsFileTest, RefusesABadFileWithItsLineAndWhy)
{
    // One character more than the 64 a name may have.
    const std::string longName(65, 'x');
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"[Output.3]\n", "line 1: unknown channel 'Output.3' (CounterValue0-5, ErrorCounter0-2, Outputs.0-15, "
                         "Inputs.0-15, Alarms.0-31, or Device)"},
        {"[CounterValue6]\n", "line 1: unknown channel 'CounterValue6' (CounterValue0-5, ErrorCounter0-2, "
                              "Outputs.0-15, Inputs.0-15, Alarms.0-31, or Device)"},
        {"[CounterValue0\nname=a\n", "line 1: '[CounterValue0' is no [channel] line: the ']' is missing"},
        {"name=Pump\n", "line 1: 'name' before any [channel] line"},
        {"[CounterValue0]\nPump 1\n", "line 2: 'Pump 1' is neither a [channel] nor a key=value line"},
        {"[CounterValue0]\ncolour=red\n", "line 2: unknown key 'colour' (name, unit, scale, offset, decimals, low, high, shown)"},
        {"[CounterValue0]\nName=Pump\n", "line 2: unknown key 'Name' (name, unit, scale, offset, decimals, low, high, shown)"},
        {"[CounterValue0]\n\nscale=1,5\n", "line 3: the scale: '1,5' is not a decimal number"},
        {"[CounterValue0]\nscale=abc\n", "line 2: the scale: 'abc' is not a decimal number"},
        {"[CounterValue0]\ndecimals=10\n", "line 2: the decimals: decimals are 0 to 9, or empty for as many as the scale needs"},
        {"[CounterValue0]\ndecimals=1.5\n", "line 2: the decimals: decimals are 0 to 9, or empty for as many as the scale needs"},
        {"[CounterValue0]\ndecimals=-2\n", "line 2: the decimals: decimals are 0 to 9, or empty for as many as the scale needs"},
        {"[CounterValue0]\ndecimals=two\n", "line 2: the decimals: 'two' is not a decimal number"},
        {"[Outputs.1]\ndecimals=2\n", "line 2: the decimals: Outputs.1 is a bit: it has no decimals"},
        {"[Outputs.1]\nhigh=1\n", "line 2: the high limit: Outputs.1 is a bit: it has no limits"},
        {"[CounterValue0]\nlow=x\n", "line 2: the low limit: 'x' is not a decimal number"},
        {"[CounterValue0]\nhigh=nan\n", "line 2: the high limit: 'nan' is not a decimal number"},
        {"[CounterValue0]\nlow=5\nhigh=5\n", "line 3: the high limit: the low limit must lie below the high limit"},
        {"[CounterValue0]\nhigh=5\nlow=7\n", "line 3: the low limit: the low limit must lie below the high limit"},
        {"[CounterValue0]\nlow=1\nlow=2\n", "line 3: low of [CounterValue0] again: it was first on line 2"},
        {"[CounterValue0]\nscale=\n", "line 2: the scale: '' is not a decimal number"},
        {"[CounterValue0]\nscale=inf\n", "line 2: the scale: 'inf' is not a decimal number"},
        {"[CounterValue0]\noffset=nan\n", "line 2: the offset: 'nan' is not a decimal number"},
        {"[CounterValue0]\nscale=0x10\n", "line 2: the scale: '0x10' is not a decimal number"},
        {"[CounterValue0]\nscale=1e999\n", "line 2: the scale: '1e999' is out of range"},
        {"[CounterValue0]\nscale=0\n", "line 2: the scale: a scale is a finite number other than 0"},
        {"[Outputs.3]\nname=Valve 3\nscale=2\n", "line 3: Outputs.3 is a bit: it has no scale"},
        {"[Alarms.0]\noffset=0\n", "line 2: Alarms.0 is a bit: it has no offset"},
        {"[Outputs.3]\n[CounterValue0]\n[Outputs.3]\n", "line 3: [Outputs.3] again: it was first on line 1"},
        {"[CounterValue0]\nname=a\nunit=h\nname=b\n", "line 4: name of [CounterValue0] again: it was first on line 2"},
        {"[CounterValue0]\nname=" + longName + "\n", "line 2: the name is longer than 64 characters"},
        {"[CounterValue0]\nunit=kilowatt-hours/day\n", "line 2: the unit is longer than 16 characters"},
        {"[CounterValue0]\nname=Pumpe \xC3\x28\n", "line 2: the line is not UTF-8 text"},
        {"[CounterValue0]\nname=\xED\xA0\x80\n", "line 2: the line is not UTF-8 text"},  // a surrogate
        {"[CounterValue0]\nname=a\x01z\n", "line 2: the line holds a control character"},
        {"[CounterValue0]\nname=a\tz\n", "line 2: the name holds a control character (a line break, a tab)"},
        // Separators and direction marks break or turn a legend though they are no control characters.
        {"[CounterValue0]\nname=Pump\xE2\x80\xA8" "1\n", "line 2: the name holds a line break (U+2028)"},
        {"[CounterValue0]\nunit=k\xE2\x80\xA9h\n", "line 2: the unit holds a line break (U+2029)"},
        {"[CounterValue0]\nname=Pump \xE2\x80\xAE" "1 tnuoc\n",
         "line 2: the name holds a bidirectional control character (U+202E)"},
        {"[CounterValue0]\nname=\xE2\x80\xAAPump\n", "line 2: the name holds a bidirectional control character (U+202A)"},
        {"[Outputs.1]\nname=Valve\xE2\x81\xA6 1\n", "line 2: the name holds a bidirectional control character (U+2066)"},
        {"[Outputs.1]\nname=Valve\xE2\x81\xA9 1\n", "line 2: the name holds a bidirectional control character (U+2069)"},
        {"[Outputs.1]\nname=Valve\xE2\x80\x8E 1\n", "line 2: the name holds a bidirectional control character (U+200E)"},
        {"[Outputs.1]\nname=Valve\xE2\x80\x8F 1\n", "line 2: the name holds a bidirectional control character (U+200F)"},
        {"[Outputs.1]\nname=Valve\xD8\x9C 1\n", "line 2: the name holds a bidirectional control character (U+061C)"},
        {"[CounterValue0]\r\nname=a\rz\r\n", "line 2: the line holds a control character"},
        {"[CounterValue0]\nshown=yes\n", "line 2: shown is true or false, not 'yes'"},
        // The device's own section.
        {"[Device]\ntimeZone=Europe/Atlantis\n",
         "line 2: the timeZone: unknown time zone 'Europe/Atlantis' (write an IANA name such as Europe/Berlin, UTC, "
         "or nothing for the machine's zone)"},
        {"[Device]\ntimeZone=UTC+02:00\n", "line 2: the timeZone: unknown time zone 'UTC+02:00' (write an IANA name "
                                            "such as Europe/Berlin, UTC, or nothing for the machine's zone)"},
        {"[Device]\ngapSeconds=-1\n", "line 2: the gapSeconds: the gap is a number of seconds, 0 or more"},
        {"[Device]\ngapSeconds=90s\n", "line 2: the gapSeconds: '90s' is not a decimal number"},
        {"[Device]\nname=Press\n", "line 2: unknown key 'name' of [Device] (timeZone, gapSeconds)"},
        {"[Device]\ntimeZone=UTC\ntimeZone=UTC\n", "line 3: timeZone of [Device] again: it was first on line 2"},
        {"[Device]\n[CounterValue0]\n[Device]\n", "line 3: [Device] again: it was first on line 1"},
        {std::string("[CounterValue0]\nname=a\0b\n", 25), "line 2: the line holds a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A text that is accepted reaches the added failure. An exception of a type not caught
        // here leaves the test body, which GoogleTest reports as a failure too.
        try {
            ReadChannelSettings(c.text);
            ADD_FAILURE() << "read";
        } catch (const ChannelSettingsError& error) {
            // Compares the characters. EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ChannelSettingsFileTest, AFileThatCannotBeReadOrIsTooLargeIsRefused)
{
    QTemporaryDir dir;
    EXPECT_THROW(ReadChannelSettingsFile(dir.filePath("missing.ini")), std::runtime_error);
    QFile big(dir.filePath("big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Line breaks alone would be a valid file that sets nothing, so the size is the only reason to
    // refuse this one. It is a single byte over the limit.
    big.write(QByteArray(MaxChannelSettingsFileBytes + 1, '\n'));
    // Closing writes out what is still buffered. Without it the reader could find a shorter file
    // that is within the limit.
    big.close();
    try {
        ReadChannelSettingsFile(big.fileName());
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        // Looks only for the part about the size, as the rest of the message may vary with the
        // temporary path.
        EXPECT_NE(std::string(error.what()).find("larger than 1024 KiB"), std::string::npos) << error.what();
    }
}

// The setter has to apply the file's own rules. A value it let through would be saved and then
// refused, or read back changed, the next time the file is opened.
TEST(ChannelSettingsFileTest, SetRefusesWhatTheFileCouldNotHold)
{
    ChannelSettings settings;
    // Outputs.0 is a bit, and bits take no scale, just as a scale line under such a channel is
    // refused on reading.
    EXPECT_THROW(settings.Set(Id("Outputs.0"), {"", "", 2, 0, true}), std::invalid_argument);
    // Blanks around a value are dropped on reading, so a name with a leading blank would not come
    // back as it was set.
    EXPECT_THROW(settings.Set(Id("CounterValue0"), {" Pump", "", 1, 0, true}), std::invalid_argument);
    // A line break in a name would end its line early and leave "1" as a line of its own, which is
    // neither a section nor a key.
    EXPECT_THROW(settings.Set(Id("CounterValue0"), {"Pump\n1", "", 1, 0, true}), std::invalid_argument);
    EXPECT_THROW(settings.Set(Id("CounterValue0"), {"Pump\xE2\x80\xA8" "1", "", 1, 0, true}), std::invalid_argument);
    EXPECT_THROW(settings.Set(Id("CounterValue0"), {"", "\xE2\x80\xAEh", 1, 0, true}), std::invalid_argument);
    // The reader takes no "inf", so an infinite offset could be written but never read again.
    EXPECT_THROW(settings.Set(Id("CounterValue0"), {"", "", 1, std::numeric_limits<double>::infinity(), true}),
                 std::invalid_argument);
    // After six refusals nothing has been stored: a setting is checked completely before it
    // replaces the old one.
    EXPECT_TRUE(settings.AllDefault());
}

}  // namespace
