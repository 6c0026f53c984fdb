#include "download/DataSetCsv.h"

#include <QFileInfo>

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
    if (path == QLatin1String("-"))
        return;
    // What plainly cannot be written is refused before any connection, still without
    // touching an earlier file.
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    const char* cause = nullptr;
    if (info.isDir())
        cause = "Is a directory";
    else if (!info.exists() && !folder.isDir())
        cause = "No such file or directory";
    else if (info.exists() ? !info.isWritable() : !folder.isWritable())
        cause = "Permission denied";
    if (cause)
        throw std::runtime_error("Cannot write the CSV file " + QuotedPath(path) + ": " + cause);
}

void DataSetCsvWriter::Append(const LoggerDataSet& dataSet, int32_t utcOffset)
{
    if (failed_)
        return;
    // Created only now: a download that brings no data set leaves an earlier file as it was.
    if (!file_.isOpen()) {
        // Unbuffered: every row goes to the system in one write as soon as it is made.
        // "-" is standard output, as Unix tools read it.
        constexpr int StandardOutput = 1;
        const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
        const QString path = file_.fileName();
        const bool opened = path == QLatin1String("-") ? file_.open(StandardOutput, mode)
                                                       : file_.open(mode | QIODevice::Truncate);
        if (!opened) {
            failed_ = true;
            throw std::runtime_error("Cannot write the CSV file " + QuotedPath(path) + ": " +
                                     file_.errorString().toStdString());
        }
        Write(DataSetCsvHeader());
    }
    Write(DataSetCsvRow(dataSet, utcOffset));
}

void DataSetCsvWriter::Write(const std::string& text)
{
    const qint64 size = static_cast<qint64>(text.size());
    qint64 written = 0;
    // A short write (a disk filling up) carries no cause; the next write fails with it.
    while (written < size) {
        const qint64 step = file_.write(text.data() + written, size - written);
        if (step <= 0)
            break;
        written += step;
    }
    if (written == size && file_.flush()) {
        wholeSize_ += written;
        return;
    }
    failed_ = true;
    // The first error's cause, before cutting the file back overwrites it.
    const std::string cause = file_.errorString().toStdString();
    file_.resize(wholeSize_);  // a part of a row is no row; best effort, the error says the rest
    throw std::runtime_error("Cannot write the CSV file " + QuotedPath(file_.fileName()) + ": " + cause);
}
