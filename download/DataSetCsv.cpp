#include "download/DataSetCsv.h"

#include <cstdio>
#include <stdexcept>

namespace {

std::string QuotedPath(const QString& path)
{
    if (path.isEmpty())
        return "on standard output";
    return "'" + path.toStdString() + "'";
}

}  // namespace

DataSetCsvWriter::DataSetCsvWriter(const QString& path) : file_(path)
{
    // Unbuffered: every row goes to the system in one write as soon as it is made.
    // "-" is standard output, as Unix tools read it.
    constexpr int StandardOutput = 1;
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    const bool opened = path == QLatin1String("-") ? file_.open(StandardOutput, mode)
                                                   : file_.open(mode | QIODevice::Truncate);
    if (!opened)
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
