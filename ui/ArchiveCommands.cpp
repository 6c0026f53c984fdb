/*
 * Exports one device's stored data sets to CSV, with a chart on request, and starts a run over a
 * list of devices. Both commands open the archive named in the options, and both turn an exception
 * into an error line on the status stream and the result 1. The export fills a TForm1 from the
 * options and reads device, offset and range back from its fields.
 */
#include "ui/ArchiveCommands.h"

#include "chart/ChartFile.h"
#include "download/RequestRange.h"

#include <limits>
#include <ostream>

#include "records/AtomicSave.h"
#include "records/DataSetCsvExport.h"
#include "platform/runtime/IntegerReader.h"
#include "protocol/LoggerTime.h"
#include "ui/DevicesRun.h"
#include "ui/Unit1.h"

// options.archive must hold a value, since it is dereferenced without a check.
std::unique_ptr<Archive> OpenArchive(const ClientOptions& options)
{
    return std::make_unique<Archive>(ParseArchiveTarget(*options.archive), options.busyTimeoutMs);
}

std::string DeviceName(const ClientOptions& options, const TForm1& form)
{
    if (options.device)
        return *options.device;
    return form.ed_ip->Text() + ":" + form.ed_port->Text();
}

std::string HeadlessEnding(const std::string& statusText, int exitStatus)
{
    return statusText + " (exit " + std::to_string(exitStatus) + ")";
}

int ExportArchive(const ClientOptions& options, std::ostream& status)
{
    try {
        // The window's fields convert the range exactly as a download would ask for it.
        TForm1 form;
        PrefillForm(options, form);
        const std::string device = DeviceName(options, form);
        const int32_t offset = StrToInt(form.ed_utcoffset->Text());
        uint32_t from = 0;
        // Without a start or stop the range stays open on that side, from 0 to 4294967295.
        uint32_t to = std::numeric_limits<uint32_t>::max();
        if (options.start)
            from = RequestSecs(StartDateTimeText(form), offset);
        if (options.stop)
            to = RequestSecs(StopDateTimeText(form), offset);

        const auto archive = OpenArchive(options);
        const auto deviceId = archive->FindDevice(device);
        if (!deviceId) {
            status << "error: The archive " << archive->Target().DisplayName() << " has no device '" << device
                   << "'.\n";
            return 1;
        }
        // The same table and file as the window's export: written whole or not at all.
        DataSetTable table;
        archive->ForEachDataSet(*deviceId, from, to,
                                [&](const DataSetRecord& record, int32_t utcOffset) { table.Append(record, utcOffset); });
        SaveAtomically(QString::fromStdString(*options.exportPath),
                       [&](QIODevice& file) { return WriteDataSetsCsv(table, file); });
        status << "status: " << table.Size() << " data sets exported\n";
        // The chart comes after the CSV file, so a failure here returns 1 with the CSV file
        // already in place.
        if (options.chartPath) {
            WriteChartFile(table, QString::fromStdString(*options.chartPath),
                           QSize(options.chartWidth, options.chartHeight), options.chartAllBits);
            status << "status: chart written\n";
        }
        return 0;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}

int RunDevices(const ClientOptions& options, std::ostream& summary, std::ostream& status)
{
    try {
        // Read first, so an unreadable list ends the run before the archive is opened.
        const auto devices = ReadDevicesFile(QString::fromStdString(*options.devicesFile));
        const auto archive = OpenArchive(options);
        DevicesRun run(options, *archive, devices, summary, status);
        return run.Run();
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}
