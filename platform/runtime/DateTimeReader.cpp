/*
 * Turns a text of day, month, optional year and optional time into a day number and the
 * milliseconds since midnight. A scanner moves one position through the text, reading the date
 * first and then, unless the text ends there, the time. Its readers return false on missing or
 * out-of-range parts, which StrToDateTime turns into a single EConvertError. The clock supplies
 * the current year, which fills in a missing year and places a two-digit one.
 */
#include "platform/runtime/DateTimeReader.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Exceptions.h"

namespace {

const char kInvalidDateTime[] = "'%s' ist keine gültige Datums- und Uhrzeitangabe";

// Two-digit years fall into the hundred years that begin this many years ago.
constexpr int TwoDigitYearWindow = 50;

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Rounds down where C++ division rounds toward zero: -30 / 100 gives -1, not 0.
int FloorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Works through a date-time text from left to right; every scan skips the blanks in front.
class DateTimeScanner {
public:
    DateTimeScanner(const std::string& text, const TFormatSettings& settings)
        : text_(text), settings_(settings)
    {
    }

    bool ReadDate(int currentYear, int32_t& dayNumber)
    {
        int day = 0;
        int month = 0;
        int year = 0;
        int yearDigits = 0;
        int digits = 0;
        if (!ScanNumber(day, digits) || !ScanChar(settings_.DateSeparator) || !ScanNumber(month, digits))
            return false;
        // A second separator commits the text to a year: with '.' as separator, "31.12" takes the
        // current year, while "31.12." fails for lack of digits.
        if (ScanChar(settings_.DateSeparator)) {
            if (!ScanNumber(year, yearDigits))
                return false;
            ScanChar(settings_.DateSeparator);
            // Decides by the digits typed, not by the value: "05" is moved into the window, "005"
            // stays the year 5.
            if (yearDigits <= 2)
                year = WindowedYear(year, currentYear);
        } else {
            year = currentYear;
        }
        // Year and month are checked first, so DaysInMonth is only asked about a real month.
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
            return false;
        dayNumber = EncodeDayNumber(year, month, day);
        return true;
    }

    bool ReadTime(int32_t& milliseconds)
    {
        // The marker may stand before or after the time; the second place is tried only if the
        // first held none.
        int baseHour = ScanMarker();
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int digits = 0;
        if (!ScanNumber(hour, digits))
            return false;
        if (ScanChar(settings_.TimeSeparator)) {
            if (!ScanNumber(minute, digits))
                return false;
            if (ScanChar(settings_.TimeSeparator)) {
                if (!ScanNumber(second, digits))
                    return false;
                // The digits count as whole milliseconds: "5" behind the separator is 5 ms, "500"
                // is 500 ms.
                if (ScanChar(settings_.DecimalSeparator) && !ScanNumber(millisecond, digits))
                    return false;
            }
        }
        if (baseHour < 0)
            baseHour = ScanMarker();
        if (baseHour >= 0) {
            if (hour < 1 || hour > 12)
                return false;
            // 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15.
            hour = (hour == 12 ? 0 : hour) + baseHour;
        }
        if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000)
            return false;
        milliseconds = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
        return true;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

private:
    void SkipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    // Digits up to the first non-digit, or until the value has reached 1000.
    bool ScanNumber(int& value, int& digits)
    {
        SkipBlanks();
        value = 0;
        digits = 0;
        // The last digit is taken at 999 at most, so the value cannot pass 9999 or overflow; of
        // "20245" the final 5 stays unread.
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && value < 1000) {
            value = value * 10 + (text_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        return digits > 0;
    }

    bool ScanChar(char c)
    {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool ScanText(const std::string& symbol)
    {
        // An empty symbol would match anywhere, and ScanMarker would then report a before-noon
        // marker for every time.
        if (symbol.empty())
            return false;
        SkipBlanks();
        // The position never passes the end of the text, so this unsigned subtraction cannot wrap.
        if (text_.size() - pos_ < symbol.size())
            return false;
        for (std::string::size_type i = 0; i < symbol.size(); ++i) {
            if (LowerAscii(text_[pos_ + i]) != LowerAscii(symbol[i]))
                return false;
        }
        pos_ += symbol.size();
        return true;
    }

    // 0 for a before-noon marker, 12 for an after-noon one, -1 for none.
    int ScanMarker()
    {
        if (ScanText(settings_.TimeAMString) || ScanText("AM"))
            return 0;
        if (ScanText(settings_.TimePMString) || ScanText("PM"))
            return 12;
        return -1;
    }

    static int WindowedYear(int year, int currentYear)
    {
        // For 2024 the window runs from 1974 to 2073: 80 becomes 1980, while 30 first becomes 1930
        // and then moves on to 2030.
        const int windowStart = currentYear - TwoDigitYearWindow;
        year += FloorDiv(windowStart, 100) * 100;
        if (year < windowStart)
            year += 100;
        return year;
    }

    // Held by reference, so the text and the settings must outlive the scanner.
    const std::string& text_;
    const TFormatSettings& settings_;
    std::string::size_type pos_ = 0;
};

} // namespace

TTimeStamp StrToDateTime(const std::string& text)
{
    return StrToDateTime(text, FormatSettings());
}

TTimeStamp StrToDateTime(const std::string& text, const TFormatSettings& settings)
{
    DateTimeScanner scanner(text, settings);
    TTimeStamp stamp;
    // A text that ends right after the date names its midnight; whatever follows the time is ignored.
    if (!scanner.ReadDate(Now().Year, stamp.Date) || !(scanner.AtEnd() || scanner.ReadTime(stamp.Time)))
        throw EConvertError(FormatMessage(kInvalidDateTime, text));
    return stamp;
}
