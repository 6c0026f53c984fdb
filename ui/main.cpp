// Program start: the application, the one window, and the message loop; or, with
// --headless, one download without a display.
#include <QApplication>
#include <QStringList>

#include <iostream>
#include <memory>

#include "chart/ChartFile.h"
#include "download/DataSetCsv.h"
#include "platform/components/Application.h"
#include "ui/ArchiveCommands.h"
#include "ui/FormArchive.h"
#include "ui/CommandLine.h"
#include "ui/HeadlessRun.h"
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
    std::cerr << "kalvex_logger_client: " << error << "\n";
    return 1;
}

int Refuse(const std::string& error)
{
    Fail(error);
    std::cerr << "Try --help.\n";
    return 1;
}

// The chart of the whole download; false (and the cause on standard error) when not written.
bool WriteChart(const ClientOptions& options, const DataSetTable& table)
{
    try {
        WriteChartFile(table, QString::fromStdString(*options.chartPath), QSize(options.chartWidth, options.chartHeight));
        return true;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return false;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // Read before the application exists: --help needs no display, and --headless must
    // choose the platform first. Qt's own options (-style ...) fail here; the application
    // takes them out, and what is left is read again below, where an error is reported.
    const QStringList raw = RawArguments(argc, argv);
    const CommandLine early = ParseCommandLine(raw);
    if (early.helpRequested) {
        std::cout << early.helpText;
        return 0;
    }
    if (early.versionRequested) {
        std::cout << "kalvex_logger_client " KALVEX_VERSION "\n";
        return 0;
    }
    // Reading the archive out and downloading from several devices need no display either.
    if (early.options.headless || early.options.exportPath || early.options.devicesFile ||
        (!early.error.empty() && raw.contains(QStringLiteral("--headless"))))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // Lets the desktop show the window with the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KALVEX_DESKTOP_ID));
    Application().SetTitle(TApplication::TitleFromProgramPath(argv[0]));
    const CommandLine commandLine = ParseCommandLine(QCoreApplication::arguments());
    if (commandLine.helpRequested) {
        std::cout << commandLine.helpText;
        return 0;
    }
    if (commandLine.versionRequested) {
        std::cout << "kalvex_logger_client " KALVEX_VERSION "\n";
        return 0;
    }
    if (!commandLine.error.empty())
        return Refuse(commandLine.error);
    const ClientOptions& options = commandLine.options;

    if (options.exportPath)
        return ExportArchive(options, std::cerr);
    if (options.devicesFile)
        return RunDevices(options, std::cout, std::cerr);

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
    if (csv)
        form.OnDataSet = [&csv](const LoggerDataSet& dataSet, int32_t utcOffset) { csv->Append(dataSet, utcOffset); };

    // The archive is opened, and the download's row written, before any connection.
    std::unique_ptr<Archive> archive;
    std::unique_ptr<FormArchive> formArchive;
    if (options.archive) {
        try {
            archive = OpenArchive(options);
            formArchive = std::make_unique<FormArchive>(form, *archive, DeviceName(options, form));
            if (options.sinceArchive)
                formArchive->StartAfterLatest();
            if (options.headless)
                formArchive->Prepare();
        } catch (const std::exception& error) {
            return Fail(error.what());
        }
    }

    if (options.headless) {
        // Only a chart would read the table of data sets back.
        form.KeepDataSets = false;
        HeadlessRun run(form, std::cout, std::cerr, StandardErrorIsTerminal());
        int status = run.Run();
        if (options.chartPath && !WriteChart(options, form.DataSets))
            status = 1;
        if (formArchive) {
            try {
                formArchive->Finish(HeadlessEnding(form.StatusBar1->SimpleText(), status));
            } catch (const std::exception& error) {
                std::cerr << "error: " << error.what() << "\n";
                status = 1;
            }
            if (formArchive->Recorder().Failed())
                status = 1;
        }
        return status;
    }
    form.Show();
    return app.exec();
}
