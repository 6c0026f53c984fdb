#pragma once
// --archive TARGET --device NAME --open: the device's archived data sets (within --start and
// --stop when given) in a data window of their own, read as Open Archive... reads them.
// With --export or --chart the archive is written out without a display instead
// (ExportArchive).
#include <ostream>

#include "cli/CommandLine.h"

class OwnedDataWindow;

// Reads the range into a data window (shown, deleted when closed) and returns it. Nothing
// when the archive cannot be read or has no such device (exit status 1), or when the user
// cancelled the reading or declined a large range (exit status 0); messages go to `status`.
OwnedDataWindow* OpenArchiveOption(const ClientOptions& options, std::ostream& status, int& exitStatus);

// The window of OpenArchiveOption until it is closed. Needs the application object.
// Returns the exit status.
int ShowOpenedArchive(const ClientOptions& options, std::ostream& status);
