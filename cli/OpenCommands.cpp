/*
 * Works on a saved CSV in one of two ways: it is read into a table and written out again as CSV,
 * chart or both, or it is shown in a window until that is closed. The channels file has to be
 * loaded into the options first, because both ways take the channel settings from there. A failure
 * to read or write ends as one error line and exit status 1, whereas a bad channels file is thrown
 * as a usage error.
 */
#include "cli/OpenCommands.h"

#include <QApplication>
#include <QFileInfo>

#include "dataview/ChannelsPlace.h"
#include "dataview/ChartFile.h"
#include "dataview/DataWindow.h"
#include "records/AtomicSave.h"
#include "records/ChannelSettingsFile.h"
#include "records/DataSetCsvExport.h"
#include "records/DataSetCsvReader.h"
#include "records/MarkersFile.h"

void LoadChannelsOption(ClientOptions& options)
{
    if (!options.channelsPath)
        return;
    try {
        options.channels = ReadChannelSettingsFile(QString::fromStdString(*options.channelsPath));
    } catch (const ChannelSettingsError& error) {
        // Handlers are tried in order, so this one stands before the general one: here the path
        // has to be put in front of the cause.
        throw UsageError("--channels '" + *options.channelsPath + "': " + error.what());
    } catch (const std::exception& error) {
        throw UsageError(std::string("--channels: ") + error.what());  // it names the file
    }
}

std::string ForeignFileText(const std::string& path, FileKind kind)
{
    if (kind == FileKind::Sqlite)
        return path + " is an SQLite database: open it with --archive " + path + " --device NAME --open";
    return path + " is " + FileKindText(kind) + ", not a CSV of data sets: --open reads the CSV files this program saves";
}

int ExportOpenedCsv(const ClientOptions& options, std::ostream& status)
{
    try {
        DataSetTable table;
        const char separator = ReadDataSetsCsvFile(QString::fromStdString(*options.openPath), table);
        status << "status: " << table.Size() << " data sets read\n";
        if (options.exportPath) {
            // One writer serves both targets. Standard output is handled apart because there is no
            // file behind it to be replaced in one step.
            const auto write = [&](QIODevice& file) { return WriteDataSetsCsv(table, file, separator); };
            if (*options.exportPath == StandardOutputPath)
                WriteStandardOutput(write);
            else
                SaveAtomically(QString::fromStdString(*options.exportPath), write);
            status << "status: " << table.Size() << " data sets exported\n";
        }
        // The chart is drawn from the table already read. If it fails, an export written above
        // stays in place, though the exit status is 1.
        if (options.chartPath) {
            // The markers beside the CSV; a damaged file is said and the chart drawn without.
            std::vector<Marker> markers;
            try {
                markers = LoadMarkersFile(MarkersFilePath(QString::fromStdString(*options.openPath)));
            } catch (const MarkersFileError& error) {
                status << "warning: markers not drawn: " << error.what() << "\n";
            }
            // Without --channels the chart uses default settings, while the window of
            // ShowOpenedCsv falls back to those kept for the device.
            WriteChartFile(table, QString::fromStdString(*options.chartPath),
                           QSize(options.chartWidth, options.chartHeight), options.chartAllBits,
                           QFileInfo(QString::fromStdString(*options.openPath)).completeBaseName(),
                           options.channels.value_or(ChannelSettings()), options.timeZone, markers);
            status << "status: chart written\n";
        }
        return 0;
    } catch (const ForeignFileError& error) {
        status << "error: " << ForeignFileText(*options.openPath, error.Kind()) << "\n";
        return 1;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}

int ShowOpenedCsv(const ClientOptions& options, std::ostream& status)
{
    // Declared outside the try block so that the window outlives it and is still owned here while
    // the event loop runs.
    std::unique_ptr<OwnedDataWindow> window;
    try {
        // --channels, else what the user kept for the file's device.
        window = OpenCsvWindow(QString::fromStdString(*options.openPath), SettingsFileChannels(options.channels));
    } catch (const ForeignFileError& error) {
        status << "error: " << ForeignFileText(*options.openPath, error.Kind()) << "\n";
        return 1;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
    window->show();
    return QApplication::exec();
}
