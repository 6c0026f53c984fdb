// Fuzz target for the readers of what the user types: the date-time reader, the integer
// reader and the IPv4 address parser each get the input as text. Each must either give a
// valid result or throw exactly its conversion error naming the whole text.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ReferenceReaders.h"
#include "platform/components/ClientSocket.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTimeReader.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/IntegerReader.h"
#include "platform/runtime/TimeStamp.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text)
{
    std::fprintf(stderr, "text readers: %s for the text '%s'\n", what.c_str(), text.c_str());
    std::abort();
}

void CheckInteger(const std::string& text)
{
    const std::optional<int32_t> expected = ReferenceInteger(text);
    try {
        const int32_t value = StrToInt(text);
        if (!expected)
            Fail("the integer reader took a text that is no integer", text);
        if (value != *expected)
            Fail("the integer reader read " + std::to_string(value) + " instead of " + std::to_string(*expected),
                 text);
    } catch (const EConvertError& error) {
        if (expected)
            Fail("the integer reader refused " + std::to_string(*expected), text);
        if (error.Message() != "'" + text + "' ist kein gültiger Integerwert")
            Fail("the integer reader's error reads " + error.Message(), text);
    }
}

void CheckIPv4Address(const std::string& text)
{
    const std::optional<uint32_t> expected = ReferenceIPv4Address(text);
    uint32_t address = 0;
    const bool parsed = ParseIPv4Address(text, address);
    if (parsed != expected.has_value())
        Fail(parsed ? "the address parser took a text that is no address" : "the address parser refused an address",
             text);
    if (parsed && address != *expected)
        Fail("the address parser read " + std::to_string(address) + " instead of " + std::to_string(*expected),
             text);
}

// Reads the text; false with the exact conversion error, anything else is a finding.
bool ReadDateTime(const std::string& text, const TFormatSettings& settings, TTimeStamp& stamp)
{
    try {
        stamp = StrToDateTime(text, settings);
        return true;
    } catch (const EConvertError& error) {
        if (error.Message() != "'" + text + "' ist keine gültige Datums- und Uhrzeitangabe")
            Fail("the date-time reader's error reads " + error.Message(), text);
        return false;
    }
}

// A stamp written back as a text the reader must read as the same stamp: 24-hour time,
// a four-digit year (never windowed) and the milliseconds.
std::string CanonicalText(const TTimeStamp& stamp, const TFormatSettings& settings)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDayNumber(stamp.Date, year, month, day);
    const int ms = stamp.Time;
    char text[80];
    std::snprintf(text, sizeof text, "%d%c%d%c%04d %d%c%d%c%d%c%d", day, settings.DateSeparator, month,
                  settings.DateSeparator, year, ms / 3600000, settings.TimeSeparator, ms / 60000 % 60,
                  settings.TimeSeparator, ms / 1000 % 60, settings.DecimalSeparator, ms % 1000);
    return text;
}

void CheckDateTime(const std::string& text, const TFormatSettings& settings)
{
    static const int32_t LastDay = EncodeDayNumber(9999, 12, 31);
    TTimeStamp stamp;
    const bool read = ReadDateTime(text, settings, stamp);
    TTimeStamp blanked;
    // Blanks in front of the first number change nothing.
    if (ReadDateTime("  " + text, settings, blanked) != read)
        Fail("leading blanks change whether the date-time reader takes it", text);
    if (!read)
        return;
    if (stamp.Date < 1 || stamp.Date > LastDay || stamp.Time < 0 || stamp.Time >= 86400000)
        Fail("the date-time reader gave a moment that does not exist", text);
    if (blanked.Date != stamp.Date || blanked.Time != stamp.Time)
        Fail("leading blanks change the date-time", text);
    const std::string canonical = CanonicalText(stamp, settings);
    TTimeStamp again;
    if (!ReadDateTime(canonical, settings, again) || again.Date != stamp.Date || again.Time != stamp.Time)
        Fail("the date-time reader does not read back " + canonical, text);
}

TFormatSettings TwelveHourSettings()
{
    TFormatSettings settings;
    settings.DateSeparator = '/';
    settings.TimeSeparator = '.';
    settings.DecimalSeparator = ',';
    settings.TwelveHour = true;
    settings.TimeAMString = "vorm.";
    settings.TimePMString = "nachm.";
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // Two-digit years are windowed around the clock's year: keep it fixed.
    SetClockSource([] { return TSystemTime{2010, 5, 20, 14, 5, 9, 0}; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const TFormatSettings german;
    static const TFormatSettings twelveHour = TwelveHourSettings();
    CheckInteger(text);
    CheckIPv4Address(text);
    CheckDateTime(text, german);
    CheckDateTime(text, twelveHour);
    return 0;
}
