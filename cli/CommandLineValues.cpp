/*
 * Turns the texts of option values into addresses, ports, range times and UTC offsets, or into a
 * message saying what is wrong with them. The readers return an empty optional for a refused
 * value, and those with a `problem` parameter fill it only then; DottedDecimalProblem works the
 * other way round, an empty string meaning a good address. ReadUtcOffset only recognizes the word
 * local; the hours it stands for come from LocalUtcOffsetAt, which needs the range's start and so
 * has to be called once that is read.
 */
#include "cli/CommandLineValues.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/components/ClientSocket.h"
#include "platform/runtime/DateTimeReader.h"
#include "platform/runtime/WallTimeText.h"
#include "protocol/LoggerTime.h"

namespace {

// ASCII digits only, no sign or blank; an empty text is refused, so callers may go on to std::stoi
// or look at the last character.
bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The highest byte comes first: 0xC0A8010A becomes 192.168.1.10.
std::string DottedText(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Keeps empty parts, so there is always one part more than separators: "1..2" gives "1", "" and
// "2", and an empty text gives one empty part. The callers' checks on the number of parts rely on
// this.
std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string NumberOfParts(size_t count)
{
    static const char* const names[] = {"no", "one", "two", "three"};
    return count < 4 ? std::string(names[count]) + (count == 1 ? " part" : " parts") : std::to_string(count) + " parts";
}

}  // namespace

// Checks only the shape, three parts on each side of the first blank. Whether the parts are
// numbers or form a real date is not looked at here.
std::optional<DateTimeFields> SplitDateTimeText(const std::string& text)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return std::nullopt;
    const auto date = SplitOn(text.substr(0, blank), '.');
    const auto time = SplitOn(text.substr(blank + 1), ':');
    if (date.size() != 3 || time.size() != 3)
        return std::nullopt;
    return DateTimeFields{date[0], date[1], date[2], time[0], time[1], time[2]};
}

std::string DottedDecimalProblem(const std::string& text)
{
    const std::string howToWrite = "write four decimal numbers 0-255 without leading zeros, separated by dots";
    if (text.empty())
        return "no address given; " + howToWrite + ", such as 192.168.1.10";
    const std::vector<std::string> parts = SplitOn(text, '.');
    // The first fault of the gravest kind is named: no number, the count of parts, a part
    // too large, a leading zero.
    std::string notANumber, tooLarge, leadingZero;
    std::string meant;  // the address most likely meant where only leading zeros are wrong
    for (const std::string& part : parts) {
        if (!AllDigits(part)) {
            if (notANumber.empty())
                notANumber = part.empty() ? "an empty part" : "a part that is not a decimal number (" + part + ")";
            continue;
        }
        // For a part of zeros alone the search finds nothing, and the limit of size - 1 keeps the
        // last zero: "000" becomes "0" with first = 2, while a single "0" has first = 0 and counts
        // as plain.
        const size_t first = std::min(part.find_first_not_of('0'), part.size() - 1);
        const std::string digits = part.substr(first);
        // The length is tested first, so std::stoi sees three digits at most and cannot overflow.
        if ((digits.size() > 3 || std::stoi(digits) > 255) && tooLarge.empty())
            tooLarge = "a part above 255 (" + part + ")";
        if (first > 0 && leadingZero.empty())
            leadingZero = "a part with a leading zero (" + part + ")";
        meant += (meant.empty() ? "" : ".") + digits;
    }
    std::string fault = notANumber;
    if (fault.empty() && parts.size() != 4)
        fault = NumberOfParts(parts.size()) + " instead of four";
    if (fault.empty())
        fault = tooLarge.empty() ? leadingZero : tooLarge;
    if (fault.empty())
        return {};
    // True only when no graver fault was found, since `fault` takes the leading zero's text last
    // of all.
    const bool zerosOnly = fault == leadingZero;
    std::string message = "not a plain dotted-decimal IPv4 address: " + fault;
    uint32_t classic = 0;
    if (ParseIPv4Address(text, classic))
        message += ", and the classic reading takes the address as " + DottedText(classic);
    message += "; " + howToWrite;
    if (zerosOnly)
        message += ", such as " + meant;
    else if (ParseIPv4Address(text, classic))
        message += ", such as " + DottedText(classic);
    return message;
}

std::optional<int> ReadTcpPort(const std::string& text)
{
    // Nine digits always fit an int, so std::stoi cannot throw. Leading zeros pass: "0080" is port
    // 80.
    if (!AllDigits(text) || text.size() > 9)
        return std::nullopt;
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// `problem` gets a phrase without a subject ("names no date..."), for the caller to put the option
// or value in front of.
std::optional<DateTimeFields> ReadRangeTime(const std::string& text, RangeEnd end, std::string& problem)
{
    // The window's full form goes to its fields as typed, so they read it as designed.
    if (auto fields = SplitDateTimeText(text))
        return fields;
    WallTimeProblem why = WallTimeProblem::None;
    const std::optional<WallTime> time = ReadWallTime(text, &why);
    // The range is in whole seconds.
    if (why == WallTimeProblem::Form || (time && time->fraction)) {
        problem = "is not of the form \"D.M.Y h:m:s\" nor ISO 8601 (2010-05-01T08:00:00, \"2010-05-01 08:00\", "
                  "2010-05-01) nor a date alone (1.5.2010)";
        return std::nullopt;
    }
    if (!time) {
        problem = "names no date or time that exists";
        return std::nullopt;
    }
    // A date alone is the whole day: from its first second, or to its last.
    const bool dayEnd = time->dateOnly && end == RangeEnd::Stop;
    const auto text10 = [](int value) { return std::to_string(value); };
    // Written without padding, as in the D.M.Y form: 2010-05-01 as a stop becomes 1, 5, 2010, 23,
    // 59, 59, and as a start it ends in 0, 0, 0.
    return DateTimeFields{text10(time->day),  text10(time->month),  text10(time->year),
                          text10(dayEnd ? 23 : time->hour), text10(dayEnd ? 59 : time->minute),
                          text10(dayEnd ? 59 : time->second)};
}

std::optional<UtcOffsetChoice> ReadUtcOffset(const std::string& text, std::string& problem)
{
    if (QString::fromStdString(text).compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
        return UtcOffsetChoice{true, 0};
    // Ten digits at most keep toLongLong from overflowing; they can still exceed 32 bits, hence
    // the range test after it.
    static const QRegularExpression whole(QStringLiteral(R"(^[+-]?\d{1,10}$)"));
    // Serves only to choose the message: 5.5, 5,5 and .5 get the explanation about whole hours.
    static const QRegularExpression fraction(QStringLiteral(R"(^[+-]?\d*[.,]\d+$)"));
    const QString value = QString::fromStdString(text);
    if (whole.match(value).hasMatch()) {
        const long long hours = value.toLongLong();
        if (hours >= INT32_MIN && hours <= INT32_MAX)
            return UtcOffsetChoice{false, static_cast<int32_t>(hours)};
    }
    if (fraction.match(value).hasMatch())
        problem = "not a whole number of hours: the logger's time is shifted by whole hours only; give the "
                  "whole hours of your local time's offset (e.g. 5 or -3), or local";
    else
        problem = "neither a whole number of hours (e.g. 2 or -5) nor local";
    return std::nullopt;
}

std::optional<int32_t> LocalUtcOffsetAt(const DateTimeFields& localTime, std::string& problem)
{
    // The present moment stands in when the fields cannot be converted; `moment` is assigned last
    // in the try block, so an exception leaves it as it is here.
    QDateTime moment = QDateTime::currentDateTime();
    try {
        const TTimeStamp stamp = StrToDateTime(JoinDateTimeText(localTime.day, localTime.month, localTime.year,
                                                                localTime.hour, localTime.minute, localTime.second));
        int year = 0, month = 0, day = 0;
        DecodeDayNumber(stamp.Date, year, month, day);
        moment = QDateTime(QDate(year, month, day), QTime::fromMSecsSinceStartOfDay(stamp.Time));
    } catch (const std::exception&) {
        // The window's conversion reports the field; any offset will do until then.
    }
    // The offset on that date, not today's: in Europe/Berlin a start in May 2010 gives 7200, or 2
    // hours, and one in January 3600.
    const int seconds = moment.offsetFromUtc();
    // An offset of +05:30 is 19800 seconds, which leaves 1800 over and is refused below instead of
    // being rounded.
    if (seconds % 3600 == 0)
        return seconds / 3600;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // The sign is written separately, so that half an hour behind UTC still shows as -00:30.
    const int minutes = std::abs(seconds) / 60;
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    problem = "the time zone " + (zone.isEmpty() ? std::string("of this machine") : zone.toStdString()) + " is " +
              offset + " from UTC on " + moment.toString(Qt::ISODate).toStdString() +
              ", and the logger's time is shifted by whole hours only; give --utc-offset the whole hours to use";
    return std::nullopt;
}

std::string SignedHours(int32_t hours)
{
    // Widened to 64 bits before the sign is turned, because the smallest int32_t has no positive
    // counterpart in 32 bits. Zero is written as +0.
    return (hours < 0 ? "-" : "+") + std::to_string(hours < 0 ? -int64_t{hours} : int64_t{hours});
}
