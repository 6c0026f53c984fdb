#pragma once
// The program's options. Without any, the window opens exactly as designed; with them it
// opens with fields prefilled, exports data sets to a CSV file, or runs one download
// without a display (headless).
#include <optional>
#include <stdexcept>
#include <string>

#include <QStringList>

#include "cli/CommandLineValues.h"
#include "platform/runtime/ProgramSettings.h"
#include "records/ChannelSettings.h"
#include "records/DisplayZone.h"

class TForm1;

struct ClientOptions {
    bool headless = false;
    std::optional<std::string> address;
    std::optional<std::string> port;
    std::optional<DateTimeFields> start;
    std::optional<DateTimeFields> stop;
    // The UTC Offset field's text: a whole number of hours, also when the command line
    // said `local` (or, without a window, said nothing): then `utcOffsetLocal` is set.
    std::optional<std::string> utcOffset;
    bool utcOffsetLocal = false;
    std::optional<std::string> csvPath;  // "-": standard output
    bool quiet = false;                  // no log lines on standard output
    // Headless: the chart of the whole download, written when it ends.
    std::optional<std::string> chartPath;
    int chartWidth = 1200;
    int chartHeight = 800;
    bool chartAllBits = false;  // a lane for every bit, not only the ones that changed
    // --time-zone: the zone a chart's (and any text's) times are written in; none: the
    // device's zone as its channels keep it, else the machine's.
    std::optional<DisplayZone> timeZone;
    // The archive (see cli/ArchiveCommands.h): its target, the device's name, reading out,
    // several devices at once.
    std::optional<std::string> archive;
    std::optional<std::string> device;
    bool sinceArchive = false;
    std::optional<std::string> exportPath;
    std::optional<std::string> devicesFile;
    int jobs = DefaultJobs;
    int busyTimeoutMs = DefaultArchiveBusyTimeoutMs;
    int archiveTimeoutMs = DefaultArchiveTimeoutSeconds * 1000;
    // --devices: a device that cannot be reached, or fails before its data request, is
    // tried again `retries` times, after `retryDelayMs`, doubling each time.
    int retries = DefaultRetries;
    int retryDelayMs = DefaultRetryDelaySeconds * 1000;
    // Who made the downloads, as their rows record it (default: this machine's host name).
    std::optional<std::string> collector;
    // A PostgreSQL archive's password, read from this file (systemd's credential).
    std::optional<std::string> archivePasswordFile;
    // --status: one line per device of the archive (or, with `json`, one JSON document);
    // with `staleHours`, exit status 1 when a device's last good download is older.
    bool status = false;
    bool json = false;
    std::optional<double> staleHours;
    // A saved CSV of data sets, shown or written out (--export, --chart) without connecting;
    // an INI file of channel names, units and scale.
    std::optional<std::string> openPath;
    std::optional<std::string> channelsPath;
    // The settings of channelsPath, read once at the start (LoadChannelsOption): a pipe or
    // FIFO can be read only once.
    std::optional<ChannelSettings> channels;
    // --open without a file: the device's archived data sets (within --start and --stop)
    // shown in the data window, or written with --export or --chart.
    bool openArchive = false;
    // --view FILE: a saved view's window, or with --chart its chart written without one.
    std::optional<std::string> viewPath;
    // --stats: the figures of the data sets of --open FILE, or of --archive's --device,
    // instead of showing or writing them (with `json`, as JSON).
    bool stats = false;
    // --find EXPR: the data sets of the same sources where the expression's event happens.
    std::optional<std::string> find;
    // --stats or --find: saved data sets read, their figures or hits written out.
    bool ReadsSavedData() const { return stats || find.has_value(); }
};

// EX_USAGE of the BSD exit statuses: unknown options, missing or malformed values, an
// address or port that is not plainly one, a start after the stop.
constexpr int UsageErrorStatus = 64;

// A fault in what the user wrote, on the command line or in a file it names (a devices
// file's line): the program ends with UsageErrorStatus.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The CSV path that names standard output.
constexpr const char* StandardOutputPath = "-";

struct CommandLine {
    ClientOptions options;
    bool helpRequested = false;
    bool versionRequested = false;
    std::string helpText;     // always filled
    std::string versionText;  // always filled: program name and version, one line
    std::string error;        // not empty: the arguments were refused (a usage error)
};

// `arguments` as main() gets them, program path first; Qt's own options (-style S,
// -platform P, ...) are passed over, as the application takes them. Needs no
// application object, so it can refuse arguments on a machine without a display.
// --start and --stop become the six field texts, --utc-offset local the machine's whole
// hours at the start of the range.
CommandLine ParseCommandLine(const QStringList& arguments);

// Writes the options that name fields into the window; fields without an option keep
// their designed values.
void PrefillForm(const ClientOptions& options, TForm1& form);
