#pragma once
// --view FILE: the data window of a saved view (dataview/DataWindowViews), or with --chart
// the chart of it written without a display.
#include <ostream>

#include "cli/CommandLine.h"

// Opens the view's source (with --archive: that archive, opened as --archive opens it, in
// place of the view's) and applies the view; then writes --chart, or shows the window until
// it is closed (needs the application object). Returns the exit status: 1 when the file is
// no view or its source cannot be read; messages go to `status`.
int RunView(const ClientOptions& options, std::ostream& status);
