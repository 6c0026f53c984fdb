#include "download/DataSetCsv.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Every field is digits, letters, '-', ':' or 'T': none needs quoting.
void AddField(std::string& row, const std::string& field)
{
    if (!row.empty())
        row += ',';
    row += field;
}

void AddNumber(std::string& row, int64_t value)
{
    AddField(row, std::to_string(value));
}

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Gregorian date of a count of days since 1970-01-01 (days >= 0).
CivilDate CivilFromDays(int64_t days)
{
    days += 719468;  // days from 0000-03-01 to 1970-01-01
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const unsigned day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::string QuotedPath(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

}  // namespace

std::string IsoDateTimeText(uint32_t secs)
{
    const CivilDate date = CivilFromDays(secs / 86400);
    const uint32_t time = secs % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u", static_cast<long long>(date.year),
                  date.month, date.day, time / 3600, time / 60 % 60, time % 60);
    return text;
}

std::string DataSetCsvHeader()
{
    std::string row;
    for (const char* name : {"MaxCount", "ProcessCount", "TimeSecs", "TimeUtc", "TimeLocal", "UtcOffset",
                             "TimeMSecs", "Outputs", "Inputs", "Alarms"})
        AddField(row, name);
    for (int i = 0; i < 6; ++i)
        AddField(row, "CounterValue" + std::to_string(i));
    for (int i = 0; i < 3; ++i)
        AddField(row, "ErrorCounter" + std::to_string(i));
    return row + "\r\n";
}

std::string DataSetCsvRow(const LoggerDataSet& dataSet, int32_t utcOffset)
{
    std::string row;
    AddNumber(row, dataSet.MaxCount);
    AddNumber(row, dataSet.ProcessCount);
    AddNumber(row, dataSet.TimeSecs);
    AddField(row, IsoDateTimeText(dataSet.TimeSecs) + "Z");
    // The same wrap-around as the log's time text, so that both show the same moment.
    AddField(row, IsoDateTimeText(dataSet.TimeSecs + static_cast<uint32_t>(utcOffset) * 3600u));
    AddNumber(row, utcOffset);
    AddNumber(row, dataSet.TimeMSecs);
    AddNumber(row, dataSet.Outputs);
    AddNumber(row, dataSet.Inputs);
    AddNumber(row, dataSet.Alarms);
    for (uint32_t value : dataSet.CounterValue)
        AddNumber(row, value);
    for (uint32_t value : dataSet.ErrorCounter)
        AddNumber(row, value);
    return row + "\r\n";
}

DataSetCsvWriter::DataSetCsvWriter(const QString& path) : file_(path)
{
    // Unbuffered: every row goes to the system in one write as soon as it is made.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw std::runtime_error("Cannot write the CSV file " + QuotedPath(path) + ": " +
                                 file_.errorString().toStdString());
    Write(DataSetCsvHeader());
}

void DataSetCsvWriter::Append(const LoggerDataSet& dataSet, int32_t utcOffset)
{
    if (failed_)
        return;
    Write(DataSetCsvRow(dataSet, utcOffset));
}

void DataSetCsvWriter::Write(const std::string& text)
{
    const qint64 written = file_.write(text.data(), static_cast<qint64>(text.size()));
    if (written == static_cast<qint64>(text.size()) && file_.flush()) {
        wholeSize_ += written;
        return;
    }
    failed_ = true;
    file_.resize(wholeSize_);  // a part of a row is no row; best effort, the error says the rest
    throw std::runtime_error("Cannot write the CSV file " + QuotedPath(file_.fileName()) + ": " +
                             file_.errorString().toStdString());
}
