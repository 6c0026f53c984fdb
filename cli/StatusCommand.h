#pragma once
// --status: what the archive tells of every device, for a person (one line each) or a
// script (--json), and with --stale a plain check for a monitoring system.
#include <iosfwd>

#include <QDateTime>

#include "cli/CommandLine.h"

// Reads the archive of --archive without changing it and writes the status to `out`; with
// --stale, names each device whose last good download is older (or missing) on `err`.
// Returns 0, or 1 for a stale device or an archive that cannot be read. `now` is the
// moment the staleness is measured from.
int ShowArchiveStatus(const ClientOptions& options, std::ostream& out, std::ostream& err,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());
