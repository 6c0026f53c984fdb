#pragma once
// The headless download as the program runs it: the checks before it, the run with its
// stop signals, the CSV's last rows, the summary line and the chart of the whole download.
#include <functional>
#include <string>

#include "cli/CommandLine.h"

class DataSetCsvWriter;
class DataSetTable;
class FormArchive;

// Writes the CSV rows that still wait; false (and the cause on standard error) when they
// cannot be written.
bool FlushCsv(DataSetCsvWriter& csv);

// Checks what the window would only read once connected, runs the download, and ends with
// one summary line on standard error. Returns the exit status; while it runs, `onStop` ends
// it for a stop signal.
int RunHeadless(TForm1& form, const ClientOptions& options, DataSetCsvWriter* csv, FormArchive* formArchive,
                std::function<void(int)>& onStop);

// The chart of the whole download; false (and the cause on standard error) when not written.
bool WriteChart(const ClientOptions& options, const DataSetTable& table, const std::string& device);
