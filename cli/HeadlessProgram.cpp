#include "cli/HeadlessProgram.h"

#include <csignal>
#include <iostream>
#include <ostream>

#include "dataview/ChartFile.h"
#include "cli/HeadlessChecks.h"
#include "cli/HeadlessRun.h"
#include "cli/HeadlessSummary.h"
#include "cli/OpenCommands.h"
#include "download/DataSetCsv.h"
#include "platform/runtime/IntegerReader.h"
#include "platform/runtime/ProgramSettings.h"
#include "platform/runtime/StopRequest.h"
#include "ui/FormArchive.h"
#include "ui/Unit1.h"

bool FlushCsv(DataSetCsvWriter& csv)
{
    const bool failedBefore = csv.Failed();
    try {
        csv.Flush();
        return !failedBefore;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return false;
    }
}

int RunHeadless(TForm1& form, const ClientOptions& options, DataSetCsvWriter* csv, FormArchive* formArchive,
                std::function<void(int)>& onStop)
{
    const std::string addressProblem = AddressProblem(form.ed_ip->Text());
    if (addressProblem.empty()) {
        const std::string rangeProblem = RangeProblem(form);
        if (!rangeProblem.empty()) {
            std::cerr << "error: " << rangeProblem << std::endl;
            return 1;
        }
    } else {
        // The window's own message follows from the click; this says it plainly.
        std::cerr << ProgramCommand << ": " << addressProblem << std::endl;
    }

    HeadlessSummary summary;
    try {
        summary.SetUtcOffset(StrToInt(form.ed_utcoffset->Text()), options.utcOffsetLocal);
    } catch (const std::exception&) {
        // The download reports a field it cannot read; the summary then names no offset.
    }
    if (formArchive)
        summary.SetStartNote(formArchive->SinceArchiveNote());
    const auto previous = form.OnDataSet;
    form.OnDataSet = [&](const LoggerDataSet& dataSet, int32_t utcOffset) {
        summary.Add(dataSet);
        if (previous)
            previous(dataSet, utcOffset);
    };
    // With the CSV on standard output, or when asked, the log lines go nowhere.
    std::ostream nowhere(nullptr);
    const bool logLines = !options.quiet && options.csvPath != std::string(StandardOutputPath);
#ifdef SIGPIPE
    // A reader that has gone makes writes to standard output fail, which the run reports.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    HeadlessRun run(form, logLines ? std::cout : nowhere, std::cerr, StandardErrorIsTerminal());
    // An archive failure is this run's error, said on standard error, never in a box.
    if (formArchive)
        formArchive->SetOnError([&run](const ArchiveError& error) {
            if (error.Why() != ArchiveError::Kind::Stopped)
                run.ReportError(error.what());
        });
    // Ctrl+C or a TERM ends the run between two handlers, with whole lines and rows.
    onStop = [&run](int exitStatus) { run.Stop(exitStatus); };
    if (RequestedStop() != 0)
        run.Stop(RequestedStop());
    int status = run.Run();
    onStop = nullptr;
    if (formArchive)
        formArchive->SetOnError([](const ArchiveError& error) {
            if (error.Why() != ArchiveError::Kind::Stopped)
                std::cerr << "error: " << error.what() << std::endl;
        });
    // The last rows, before the summary that counts them.
    if (csv && !FlushCsv(*csv))
        status = 1;
    summary.SetCutShort(run.Outcome().dataSetsCutShort);
    std::cerr << summary.Line(SummaryEnding(run.Outcome(), run.LastStatus()))
              << std::endl;
    return status;
}

bool WriteChart(const ClientOptions& options, const DataSetTable& table, const std::string& device)
{
    try {
        WriteChartFile(table, QString::fromStdString(*options.chartPath), QSize(options.chartWidth, options.chartHeight),
                       options.chartAllBits, QString::fromStdString(device),
                       options.channels.value_or(ChannelSettings()), options.timeZone);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return false;
    }
}
