#include "platform/runtime/DateTimeWriter.h"

namespace {

constexpr int32_t MillisecondsPerDay = 86400000;

std::string Padded(int value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::string::size_type>(width) - text.size(), '0');
    return text;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Fills the short date format: runs of d, m and y are the date's parts, '/' is the date separator.
std::string FormatShortDate(int year, int month, int day, const TFormatSettings& settings)
{
    const std::string& format = settings.ShortDateFormat;
    std::string text;
    std::string::size_type i = 0;
    while (i < format.size()) {
        const char token = LowerAscii(format[i]);
        std::string::size_type run = 1;
        if (token == 'd' || token == 'm' || token == 'y') {
            while (i + run < format.size() && LowerAscii(format[i + run]) == token)
                ++run;
        }
        if (token == 'd')
            text += Padded(day, run >= 2 ? 2 : 1);
        else if (token == 'm')
            text += Padded(month, run >= 2 ? 2 : 1);
        else if (token == 'y')
            text += run >= 3 ? Padded(year, 4) : Padded(((year % 100) + 100) % 100, 2);
        else if (format[i] == '/')
            text += settings.DateSeparator;
        else
            text += format[i];
        i += run;
    }
    return text;
}

std::string FormatTime(int hour, int minute, int second, const TFormatSettings& settings)
{
    int shownHour = hour;
    if (settings.TwelveHour) {
        shownHour = hour % 12;
        if (shownHour == 0)
            shownHour = 12;
    }
    std::string text = Padded(shownHour, settings.HourLeadingZero ? 2 : 1);
    text += settings.TimeSeparator;
    text += Padded(minute, 2);
    text += settings.TimeSeparator;
    text += Padded(second, 2);
    if (!settings.TwelveHour)
        return text;
    const std::string& marker = hour < 12 ? settings.TimeAMString : settings.TimePMString;
    return settings.MarkerBeforeTime ? marker + ' ' + text : text + ' ' + marker;
}

} // namespace

std::string DateTimeToStr(const TTimeStamp& stamp)
{
    return DateTimeToStr(stamp, FormatSettings());
}

std::string DateTimeToStr(const TTimeStamp& stamp, const TFormatSettings& settings)
{
    // A time outside one day carries over into the date.
    int64_t date = stamp.Date;
    int64_t time = stamp.Time;
    if (time < 0 || time >= MillisecondsPerDay) {
        int64_t carry = time / MillisecondsPerDay;
        time -= carry * MillisecondsPerDay;
        if (time < 0) {
            time += MillisecondsPerDay;
            --carry;
        }
        date += carry;
    }

    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDayNumber(static_cast<int32_t>(date), year, month, day);
    std::string text = FormatShortDate(year, month, day, settings);

    const int seconds = static_cast<int>(time / 1000);
    const int hour = seconds / 3600;
    const int minute = seconds / 60 % 60;
    const int second = seconds % 60;
    if (hour != 0 || minute != 0 || second != 0)
        text += ' ' + FormatTime(hour, minute, second, settings);
    return text;
}
