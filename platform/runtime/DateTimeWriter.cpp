#include "platform/runtime/DateTimeWriter.h"

#include <algorithm>

namespace {

constexpr int32_t MillisecondsPerDay = 86400000;

// The decimal digits of a value of 0 or more, at least `width` of them: written straight
// into the text, as a log of a million time stamps calls this ten million times.
void AppendPadded(int value, int width, std::string& text)
{
    if (value < 0) {  // no calendar date of ours has one; padded as its plain text would be
        const std::string plain = std::to_string(value);
        text.append(static_cast<size_t>(std::max(0, width - static_cast<int>(plain.size()))), '0');
        text += plain;
        return;
    }
    char digits[12];
    char* begin = digits + sizeof digits;
    unsigned rest = static_cast<unsigned>(value);
    do {
        *--begin = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    for (int written = static_cast<int>(digits + sizeof digits - begin); written < width; ++written)
        text += '0';
    text.append(begin, digits + sizeof digits);
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Fills the short date format: runs of d, m and y are the date's parts, '/' is the date separator.
void AppendShortDate(int year, int month, int day, const TFormatSettings& settings, std::string& text)
{
    const std::string& format = settings.ShortDateFormat;
    std::string::size_type i = 0;
    while (i < format.size()) {
        const char token = LowerAscii(format[i]);
        std::string::size_type run = 1;
        if (token == 'd' || token == 'm' || token == 'y') {
            while (i + run < format.size() && LowerAscii(format[i + run]) == token)
                ++run;
        }
        if (token == 'd')
            AppendPadded(day, run >= 2 ? 2 : 1, text);
        else if (token == 'm')
            AppendPadded(month, run >= 2 ? 2 : 1, text);
        else if (token == 'y' && run >= 3)
            AppendPadded(year, 4, text);
        else if (token == 'y')
            AppendPadded(((year % 100) + 100) % 100, 2, text);
        else if (format[i] == '/')
            text += settings.DateSeparator;
        else
            text += format[i];
        i += run;
    }
}

void AppendTime(int hour, int minute, int second, const TFormatSettings& settings, std::string& text)
{
    int shownHour = hour;
    if (settings.TwelveHour) {
        shownHour = hour % 12;
        if (shownHour == 0)
            shownHour = 12;
    }
    const std::string& marker = hour < 12 ? settings.TimeAMString : settings.TimePMString;
    if (settings.TwelveHour && settings.MarkerBeforeTime) {
        text += marker;
        text += ' ';
    }
    AppendPadded(shownHour, settings.HourLeadingZero ? 2 : 1, text);
    text += settings.TimeSeparator;
    AppendPadded(minute, 2, text);
    text += settings.TimeSeparator;
    AppendPadded(second, 2, text);
    if (settings.TwelveHour && !settings.MarkerBeforeTime) {
        text += ' ';
        text += marker;
    }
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
    std::string text;
    AppendShortDate(year, month, day, settings, text);

    const int seconds = static_cast<int>(time / 1000);
    const int hour = seconds / 3600;
    const int minute = seconds / 60 % 60;
    const int second = seconds % 60;
    if (hour != 0 || minute != 0 || second != 0) {
        text += ' ';
        AppendTime(hour, minute, second, settings, text);
    }
    return text;
}
