// Program start: the command line chooses between the one window with its message loop
// and the runs without a window (cli/): one headless download, several devices, reading
// the archive or a saved file out, the archive's status.
#include <QApplication>
#include <QStringList>

#include <functional>
#include <iostream>
#include <memory>

#include "download/DataSetCsv.h"
#include "platform/components/Application.h"
#include "platform/components/ClientSocket.h"
#include "platform/runtime/ProgramSettings.h"
#include "platform/runtime/StopRequest.h"
#include "dataview/ArchiveChannelsPlace.h"
#include "dataview/MarkersPlace.h"
#include "cli/ArchiveCommands.h"
#include "cli/DevicesRun.h"
#include "cli/DriverWarnings.h"
#include "ui/FormArchive.h"
#include "cli/CommandLine.h"
#include "cli/HeadlessChecks.h"
#include "cli/HeadlessProgram.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"
#include "cli/FindCommand.h"
#include "cli/StatsCommand.h"
#include "cli/StatusCommand.h"
#include "cli/OpenCommands.h"
#include "cli/StopSignals.h"
#include "cli/OpenArchiveCommand.h"
#include "cli/ViewCommand.h"
#include "ui/Unit1.h"

namespace {

QStringList RawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int Fail(const std::string& error)
{
    std::cerr << ProgramCommand << ": " << error << "\n";
    return 1;
}

int Refuse(const std::string& error)
{
    std::cerr << ProgramCommand << ": " << error << "\nTry --help.\n";
    return UsageErrorStatus;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A test or benchmark that runs the program as a process of its own keeps it on this
    // machine: a logger outside 127.0.0.0/8 ends it before a packet is sent.
    if (qEnvironmentVariableIsSet("KALVEX_LOOPBACK_ONLY"))
        RestrictConnectionsToLoopback();
    // Read before the application exists: usage errors, --help and --version need no
    // display, and --headless must choose the platform first.
    const CommandLine commandLine = ParseCommandLine(RawArguments(argc, argv));
    if (commandLine.helpRequested) {
        std::cout << commandLine.helpText;
        return 0;
    }
    if (commandLine.versionRequested) {
        std::cout << commandLine.versionText;
        return 0;
    }
    if (!commandLine.error.empty())
        return Refuse(commandLine.error);
    // Read from the bytes given: text made of them would make two different wrong names one.
    const std::string deviceProblem = DeviceArgumentProblem(argc, argv);
    if (!deviceProblem.empty())
        return Refuse(deviceProblem);
    ClientOptions options = commandLine.options;
    // A bad channels file is refused before anything opens, as a bad option is. It is read
    // here once: a pipe or FIFO gives its text only once.
    try {
        LoadChannelsOption(options);
    } catch (const UsageError& error) {
        std::cerr << ProgramCommand << ": " << error.what() << "\n";
        return UsageErrorStatus;
    }
    // Reading the archive or a saved file out, its status, and downloading from several
    // devices need no display either.
    if (options.headless || options.exportPath || options.devicesFile || options.status || options.chartPath ||
        options.ReadsSavedData()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        DropSqlDriverWarnings();
    }

    QApplication app(argc, argv);
    // Lets the desktop show the window with the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KALVEX_DESKTOP_ID));
    Application().SetTitle(TApplication::TitleFromProgramPath(argv[0]));

    if (options.stats)
        return RunStats(options, std::cout, std::cerr);
    if (options.find)
        return RunFind(options, std::cout, std::cerr);
    if (options.viewPath)
        return RunView(options, std::cerr);
    if (options.openPath)
        return options.exportPath || options.chartPath ? ExportOpenedCsv(options, std::cerr)
                                                       : ShowOpenedCsv(options, std::cerr);
    if (options.openArchive && !options.exportPath && !options.chartPath)
        return ShowOpenedArchive(options, std::cerr);
    if (options.exportPath || options.openArchive)
        return ExportArchive(options, std::cerr);
    if (options.status)
        return ShowArchiveStatus(options, std::cout, std::cerr);
    // Without a window, Ctrl+C or a TERM ends the program at any point within a second: a
    // run ends between two handlers, and every wait for the archive gives up.
    std::function<void(int)> onStop;
    std::unique_ptr<StopSignals> stopSignals;
    if (options.headless || options.devicesFile)
        stopSignals = std::make_unique<StopSignals>([&onStop](int exitStatus) {
            if (onStop)
                onStop(exitStatus);
        });
    if (options.devicesFile)
        return RunDevices(options, std::cout, std::cerr, onStop);

    std::unique_ptr<DataSetCsvWriter> csv;
    if (options.csvPath) {
        try {
            csv = std::make_unique<DataSetCsvWriter>(QString::fromStdString(*options.csvPath));
        } catch (const std::exception& error) {
            return Fail(error.what());
        }
    }

    TForm1 form;
    PrefillForm(options, form);
    if (csv) {
        form.OnDataSet = [&csv](const LoggerDataSet& dataSet, int32_t utcOffset) { csv->Append(dataSet, utcOffset); };
        csv->OnError = [](const std::exception& error) { Application().ShowException(error); };
    }

    // The archive is opened, and the download's row written, before any connection.
    std::unique_ptr<Archive> archive;
    std::unique_ptr<FormArchive> formArchive;
    if (options.archive) {
        try {
            archive = OpenArchive(options);
            formArchive = std::make_unique<FormArchive>(form, *archive, DeviceName(options, form));
            if (options.sinceArchive) {
                std::string warning;
                const std::string problem = formArchive->StartSinceArchive(NowLoggerSecs(), warning);
                if (!warning.empty())
                    std::cerr << warning << std::endl;
                if (!problem.empty()) {
                    std::cerr << "error: " << problem << std::endl;
                    return 1;
                }
            }
            if (options.headless)
                formArchive->Prepare();
        } catch (const std::exception& error) {
            if (RequestedStop() != 0)
                return RequestedStop();
            return Fail(error.what());
        }
    }

    if (options.headless) {
        // Only a chart reads the table of data sets back.
        form.KeepDataSets = options.chartPath.has_value();
        int status = RunHeadless(form, options, csv.get(), formArchive.get(), onStop);
        if (options.chartPath && !WriteChart(options, form.DataSets, DeviceName(options, form)))
            status = 1;
        if (formArchive) {
            try {
                formArchive->Finish(HeadlessEnding(form.StatusBar1->SimpleText(), status));
            } catch (const ArchiveError& error) {
                if (error.Why() != ArchiveError::Kind::Stopped)
                    std::cerr << "error: " << error.what() << "\n";
                status = 1;
            }
            const std::string notRecorded = EndNotRecordedLine(formArchive->Recorder(), "");
            if (!notRecorded.empty())
                std::cerr << notRecorded << std::endl;
            if (formArchive->Recorder().Failed())
                status = 1;
        }
        // A stop ends the program with its own status, whatever failed on the way out.
        return RequestedStop() != 0 ? RequestedStop() : status;
    }
    if (options.device) {
        const std::string device = *options.device;
        form.LogMenu1->DeviceName = [device] { return device; };
    }
    // The channels of each device: in the archive when one is in use, else in the settings.
    form.DataWindows1->SetChannelsPlace(archive ? ArchiveChannelsPlace(archive->Target(), archive->Opening(), options.channels)
                                                : SettingsFileChannels(options.channels));
    // Their markers too, where every user of the archive sees them.
    if (archive)
        form.DataWindows1->SetMarkersPlace([target = archive->Target(), opening = archive->Opening()](const QString& device) {
            return ArchiveMarkersPlace(target, opening, device);
        });
    form.Show();
    const int status = app.exec();
    if (csv && !FlushCsv(*csv))
        return 1;
    return status;
}
