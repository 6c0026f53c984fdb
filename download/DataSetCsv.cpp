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
    flushTimer_.setSingleShot(true);
    flushTimer_.callOnTimeout([this] {
        try {
            Flush();
        } catch (const std::exception& error) {
            if (OnError)
                OnError(error);
        }
    });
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

DataSetCsvWriter::~DataSetCsvWriter()
{
    try {
        Flush();
    } catch (const std::exception&) {
        // Nobody is left to tell; the file holds its whole rows.
    }
}

void DataSetCsvWriter::Open()
{
    // Unbuffered: the writer gathers rows itself and decides when they go.
    // "-" is standard output, as Unix tools read it.
    constexpr int StandardOutput = 1;
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    const QString path = file_.fileName();
    const bool opened =
        path == QLatin1String("-") ? file_.open(StandardOutput, mode) : file_.open(mode | QIODevice::Truncate);
    if (!opened) {
        failed_ = true;
        throw std::runtime_error("Cannot write the CSV file " + QuotedPath(path) + ": " +
                                 file_.errorString().toStdString());
    }
    pending_ = DataSetCsvHeader();
}

void DataSetCsvWriter::Append(const LoggerDataSet& dataSet, int32_t utcOffset)
{
    if (failed_)
        return;
    // Created only now: a download that brings no data set leaves an earlier file as it was.
    if (!file_.isOpen())
        Open();
    AppendDataSetCsvRow(dataSet, utcOffset, pending_);
    // Enough for one system call to be worth it; a read's burst seldom gathers more.
    constexpr size_t FlushBytes = 256 * 1024;
    if (pending_.size() >= FlushBytes) {
        Flush();
    } else if (!flushTimer_.isActive()) {
        flushTimer_.start(0);
    }
}

void DataSetCsvWriter::Flush()
{
    flushTimer_.stop();
    if (failed_ || pending_.empty())
        return;
    const qint64 size = static_cast<qint64>(pending_.size());
    qint64 written = 0;
    // A short write (a disk filling up) carries no cause; the next write fails with it.
    while (written < size) {
        const qint64 step = file_.write(pending_.data() + written, size - written);
        if (step <= 0)
            break;
        written += step;
    }
    if (written == size && file_.flush()) {
        wholeSize_ += written;
        pending_.clear();
        return;
    }
    failed_ = true;
    // The first error's cause, before cutting the file back overwrites it.
    const std::string cause = file_.errorString().toStdString();
    // Rows end with a line break: what was written up to the last one is whole.
    const size_t wholeRows = pending_.rfind('\n', static_cast<size_t>(std::max<qint64>(written, 1) - 1));
    if (wholeRows != std::string::npos && static_cast<qint64>(wholeRows) < written)
        wholeSize_ += static_cast<qint64>(wholeRows) + 1;
    pending_.clear();
    file_.resize(wholeSize_);  // a part of a row is no row; best effort, the error says the rest
    throw std::runtime_error("Cannot write the CSV file " + QuotedPath(file_.fileName()) + ": " + cause);
}
