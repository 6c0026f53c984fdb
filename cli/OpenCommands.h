#pragma once
// The command line's saved data: a CSV file of this program opened again (--open), and the
// channels file (--channels). Nothing here connects.
#include <ostream>

#include "records/ChannelSettings.h"
#include "records/FileKind.h"
#include "cli/CommandLine.h"

// --channels: reads the file, once, into options.channels. Throws UsageError "--channels
// 'PATH': line N: why" (or the cause it cannot be read).
void LoadChannelsOption(ClientOptions& options);

// "plant.db is an SQLite database: open it with --archive plant.db --device NAME --open":
// what `path` of --open is, where it is no CSV at all, and what to do with it.
std::string ForeignFileText(const std::string& path, FileKind kind);

// --open FILE with --export and/or --chart: reads the file and writes them, the CSV with the
// file's own separator (so an export opened and exported again is the same file). Returns
// the exit status; messages go to `status`.
int ExportOpenedCsv(const ClientOptions& options, std::ostream& status);

// --open FILE alone: reads the file and shows it in the data window until closed. Needs
// the application object. Returns the exit status; messages go to `status`.
int ShowOpenedCsv(const ClientOptions& options, std::ostream& status);
