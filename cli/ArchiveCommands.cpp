#include "cli/ArchiveCommands.h"

#include "archive/ArchiveChannels.h"
#include "archive/ArchiveDevices.h"
#include "archive/ArchiveMarkers.h"
#include "archive/ArchiveReader.h"
#include "dataview/ChartFile.h"
#include "download/RequestRange.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "records/AtomicSave.h"
#include "records/DataSetCsvExport.h"
#include "records/DataSetCsvStream.h"
#include "records/InputFile.h"
#include "platform/runtime/IntegerReader.h"
#include "protocol/LoggerTime.h"
#include "cli/OpenCommands.h"
#include "ui/Unit1.h"

QString ReadPasswordFile(const QString& path)
{
    QByteArray bytes;
    try {
        // Also <(...) or a FIFO: a writer that stalls ends in an error, never a hang.
        bytes = ReadInputFile(path, 64 * 1024);
    } catch (const std::exception& error) {
        throw ArchiveError("Cannot read the archive's password file '" + path.toStdString() + "': " + error.what() +
                           ".");
    }
    // The first line, as a credential or a file written by `echo` holds it; an editor's
    // byte-order mark is no part of it.
    const std::string_view text = WithoutByteOrderMark(std::string_view(bytes.constData(), size_t(bytes.size())));
    QByteArray line(text.data(), static_cast<qsizetype>(std::min(text.find('\n'), text.size())));
    while (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw ArchiveError("The archive's password file '" + path.toStdString() + "' holds no password.");
    return QString::fromUtf8(line);
}

ArchiveOpening ArchiveOpeningOf(const ClientOptions& options, bool readOnly)
{
    ArchiveOpening opening;
    opening.busyTimeoutMs = options.busyTimeoutMs;
    opening.timeoutMs = options.archiveTimeoutMs;
    opening.readOnly = readOnly;
    if (options.collector)
        opening.collector = QString::fromStdString(*options.collector);
    // Read only for a server: an SQLite file has no password, and a service's unit may name
    // a credential that a plant using SQLite never provides.
    if (options.archivePasswordFile && options.archive &&
        ParseArchiveTarget(*options.archive).kind == ArchiveTarget::Kind::Postgres)
        opening.password = ReadPasswordFile(QString::fromStdString(*options.archivePasswordFile));
    return opening;
}

std::unique_ptr<Archive> OpenArchive(const ClientOptions& options, bool readOnly)
{
    return std::make_unique<Archive>(ParseArchiveTarget(*options.archive), ArchiveOpeningOf(options, readOnly));
}

std::string DeviceName(const ClientOptions& options, const TForm1& form)
{
    if (options.device)
        return *options.device;
    return form.ed_ip->Text() + ":" + form.ed_port->Text();
}

std::string NoSuchDeviceText(Archive& archive, const std::string& device, bool named)
{
    std::string names;
    for (const ArchivedDevice& held : ArchiveDevices(archive).List())
        names += (names.empty() ? "" : ", ") + held.name;
    const std::string holds = names.empty() ? "holds no device yet." : "holds: " + names + ".";
    const std::string shown = archive.Target().DisplayName();
    if (!named)
        return "--device is needed; the archive " + shown + " " + holds;
    return "The archive " + shown + " has no device '" + device + "'. It " + holds;
}

std::string HeadlessEnding(const std::string& statusText, int exitStatus)
{
    return statusText + " (exit " + std::to_string(exitStatus) + ")";
}

ArchiveRange OptionsArchiveRange(const ClientOptions& options)
{
    // The window's fields convert the range exactly as a download would ask for it.
    TForm1 form;
    PrefillForm(options, form);
    const int32_t offset = StrToInt(form.ed_utcoffset->Text());
    ArchiveRange range;
    if (options.start)
        range.from = RequestSecs(StartDateTimeText(form), offset);
    if (options.stop)
        range.to = RequestSecs(StopDateTimeText(form), offset);
    return range;
}

int ExportArchive(const ClientOptions& options, std::ostream& status)
{
    try {
        TForm1 form;
        PrefillForm(options, form);
        const std::string device = DeviceName(options, form);
        const ArchiveRange range = OptionsArchiveRange(options);

        // Reading out changes nothing: no upgrade, no switch to WAL, and no archive made.
        const auto archive = OpenArchive(options, true);
        const auto deviceId = archive->FindDevice(device);
        if (!deviceId) {
            status << "error: " << NoSuchDeviceText(*archive, device, options.device || options.address) << "\n";
            return 1;
        }
        // The same file as the window's export: written whole or not at all. Without a chart
        // the rows go straight from the archive into the file, with no table between.
        ArchiveReader reader(*archive);
        DataSetTable table;
        if (options.chartPath)
            reader.Read(*deviceId, range, table);
        size_t exported = table.Size();
        const auto write = [&](QIODevice& file) {
            if (options.chartPath)
                return WriteDataSetsCsv(table, file);
            DataSetCsvStream csv(file);
            reader.Read(
                *deviceId, range, [&csv](const DataSetRecord& record, int32_t utcOffset) { csv.Add(record, utcOffset); },
                [&csv](size_t) { return !csv.Failed(); });
            exported = csv.Rows();
            return csv.Finish();
        };
        // --open without a file may ask for the chart alone.
        if (options.exportPath) {
            if (*options.exportPath == StandardOutputPath)
                WriteStandardOutput(write);
            else
                SaveAtomically(QString::fromStdString(*options.exportPath), write);
            status << "status: " << exported << " data sets exported\n";
        }
        if (options.chartPath) {
            // --channels, else the device's channels as the archive keeps them.
            WriteChartFile(table, QString::fromStdString(*options.chartPath),
                           QSize(options.chartWidth, options.chartHeight), options.chartAllBits,
                           QString::fromStdString(device),
                           options.channels ? *options.channels : ArchiveChannels(*archive).Load(*deviceId),
                           options.timeZone, ArchiveMarkers(*archive).Load(device));
            status << "status: chart written\n";
        }
        return 0;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}
