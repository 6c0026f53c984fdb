/*
 * Builds the text of --help and finds the option a mistyped name comes closest to, both from one
 * table of options. ClientOptionTable makes that table on its first call and hands out the same
 * one from then on. ClientHelpText puts it into a HelpPage together with the fixed texts and the
 * examples, and leaves the layout to FormatHelp. NearestOptionName measures the typed word against
 * the table's names with EditDistance and keeps the closest one within a small limit. The table is
 * the only state the functions share and is constant once built, so they can be called in any
 * order.
 */
#include "cli/CommandLineHelp.h"

#include <algorithm>
#include <vector>

#include "platform/runtime/ProgramSettings.h"

namespace {

// One paragraph without line breaks of its own, unlike Notes below, whose breaks are part of its
// text.
constexpr const char* Description =
    "Downloads the records of a time range from the data logger of a Kalvex Digital I/O device over TCP. "
    "Without options the window opens as designed; the options prefill its fields.";

// Written out by hand, each line within 80 columns.
constexpr const char* Notes =
    "Runs without a window (--headless, --devices, --export): fields without an\n"
    "option keep the window's defaults, but the UTC offset is local. The log goes\n"
    "to standard output (none with --quiet or --csv -); status lines (\"status: ...\"),\n"
    "errors (\"error: ...\"), a progress bar on a terminal and one summary line go\n"
    "to standard error.\n"
    "\n"
    "CSV (RFC 4180, CRLF, a header row, one row per data set as it arrives):\n"
    "MaxCount, ProcessCount, TimeSecs (logger seconds), TimeUtc (ISO 8601, e.g.\n"
    "2010-05-01T01:00:00Z), TimeLocal (the same instant in local time with its\n"
    "offset, e.g. 2010-05-01T03:00:00+02:00), UtcOffset, TimeMSecs, Outputs,\n"
    "OutputsHex, Inputs, InputsHex, Alarms, AlarmsHex, CounterValue0..5,\n"
    "ErrorCounter0..2; the *Hex columns as the log shows them (00A5).\n"
    "\n"
    "Exit status:\n"
    "  0    the data was requested and the download ended by the logger closing\n"
    "       the connection or by the no-answer timeout, without an error\n"
    "  1    every other ending: a refused or failed connection, an error message,\n"
    "       refused fields, a file or archive that cannot be written, a device\n"
    "       whose last good download is older than --stale allows (or an archive\n"
    "       without devices), a CSV file of --open that cannot be read or is damaged,\n"
    "       a --stats range that holds no data set, a --find that finds nothing\n"
    "  2    the logger denied access\n"
    "  64   a usage error, before any connection: an unknown option, a missing or\n"
    "       malformed value, an address that is not plain dotted decimal, a port\n"
    "       outside 1-65535, a start after the stop, a UTC offset of no whole hours,\n"
    "       a --channels file that cannot be read or is refused, a --find\n"
    "       expression that is none\n"
    "  130  stopped by SIGINT (Ctrl+C); 143: stopped by SIGTERM\n";

// Edits from one text to the other, a swap of two neighbours counting as one.
size_t EditDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the number of edits that turn the first i letters of `a` into the first j of `b`.
    // The extra row and column stand for the empty beginning, so an empty `a` or `b` needs no case
    // of its own: the answer is then the other text's length.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    // Down to nothing, each of the i letters has to be dropped.
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    // From nothing, each of the j letters has to be added.
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    // Row by row, left to right: each cell reads the ones above, to the left and diagonally before
    // it, which must be final by then.
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of three steps: drop a letter of `a`, add a letter of `b`, or pair the
            // two last letters, which is free when they are equal and costs one when they differ.
            // Indices into the texts are one less than those into d, because row and column 0 are
            // the empty beginnings.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The last two letters are the same pair in reverse order: one swap on top of the cell
            // two back in both directions. For "prot" and "port" this gives 1 where the three
            // steps above give 2, and 1 is the limit for a word of four letters. The test for i
            // and j above 1 keeps the indices from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

// An entry holds its heading, its names without dashes, the word for its value (empty for a plain
// switch) and its help text. Entries of one heading stand together. Their order also counts
// outside the help page: NearestOptionName settles ties in favour of the earlier entry.
const std::vector<HelpOption>& ClientOptionTable()
{
    // Built once, on the first call, and kept to the program's end, so the returned reference
    // stays valid. The defaults joined in with std::to_string follow their constants by
    // themselves; those typed into the texts, such as 1200x800 (chartWidth and chartHeight in
    // ClientOptions), have to be changed in both places.
    static const std::vector<HelpOption> table{
        {"Connection", {"address"}, "address",
         "The logger's IPv4 address: four decimal numbers 0-255 without leading zeros, e.g. 192.168.1.10. No "
         "host name is looked up."},
        {"Connection", {"port"}, "port", "The logger's TCP port, 1-65535 (the window's default: 49153)."},
        {"Range", {"start"}, "time",
         "The range's first moment in local time: \"D.M.Y h:m:s\" as the window's six fields, or ISO 8601: "
         "2010-05-01T08:00:00, \"2010-05-01 08:00\", or a date alone, 2010-05-01 or 1.5.2010 (from 0:00:00). Default: day 1 of this month, "
         "0:00:00."},
        {"Range", {"stop"}, "time",
         "The range's last moment, in the same forms; a date alone ends at 23:59:59. Default: now. A start after "
         "the stop is refused."},
        {"Range", {"utc-offset"}, "hours",
         "Hours the local time is ahead of UTC, whole hours (2, -5), or local: this machine's offset at the "
         "start of the range. Default: local without the window; the window's own 2 in it."},
        {"Output", {"headless"}, "",
         "Download once without a display: click Connect, end when the download has ended."},
        {"Output", {"quiet"}, "", "Without a window: write no log lines to standard output."},
        {"Output", {"csv"}, "file",
         "Also write every data set as a row of the CSV file <file> (\"-\": standard output, then without log "
         "lines)."},
        {"Chart", {"chart"}, "file",
         "Headless: write the chart of the whole download to <file> (.png, .svg or .pdf) when it ends; with "
         "--export, the chart of the archived selection; with --open, of the file's."},
        {"Chart", {"chart-size"}, "WxH", "The chart's width and least height in pixels (default 1200x800); a picture grows taller where its lanes need it."},
        {"Chart", {"chart-all-bits"}, "",
         "A lane for every bit, also for the bits that never changed (folded away by default)."},
        {"Chart", {"time-zone"}, "zone",
         "The zone the times of --chart, --stats and --find are written in, each with its offset then: UTC, local (this "
         "machine's) or an "
         "IANA name such as Europe/Berlin. Default: the device's zone as kept with its channels, else local."},
        {"Archive", {"archive"}, "target",
         "Store every data set in the archive <target>: a file (SQLite) or postgresql://user@host:port/dbname "
         "(?host=/folder for a Unix socket); the password comes from PGPASSWORD, ~/.pgpass or "
         "--archive-password-file only, never from the URL."},
        {"Archive", {"device"}, "name", "The device's name in the archive (default: address:port)."},
        {"Archive", {"since-archive"}, "",
         "Headless: start at the device's latest archived data set (a device with none: at the range's start, "
         "as a warning and the summary say)."},
        {"Archive", {"export"}, "file",
         "Write the device's archived data sets (within --start and --stop when given), or with --open the "
         "file's, to the CSV file <file>, without connecting."},
        {"Archive", {"archive-busy-timeout"}, "ms",
         "Wait at most <ms> for an SQLite archive that another process is writing (default " +
             std::to_string(DefaultArchiveBusyTimeoutMs) +
             "); for PostgreSQL, the time to connect, in whole seconds (at least 2)."},
        {"Archive", {"archive-password-file"}, "file",
         "A PostgreSQL archive's password, the first line of <file> (such as a systemd credential); not read "
         "for an SQLite file."},
        {"Archive", {"archive-timeout"}, "seconds",
         "Wait at most <seconds> for the archive at every step: connecting, each answer and commit of the "
         "server (default " +
             std::to_string(DefaultArchiveTimeoutSeconds) + "); past it the program ends with status 1."},
        {"Several devices", {"devices"}, "file",
         "Download from every device of <file> into the archive: one \"name address port\" a line, # for "
         "comments; one summary line per device, exit status 0 only if every device ended with 0."},
        {"Several devices", {"jobs"}, "n",
         "At most <n> downloads at once (default " + std::to_string(DefaultJobs) + ")."},
        {"Several devices", {"retries"}, "n",
         "Try a device that cannot be reached, or fails before its data request, up to <n> times more (default " +
             std::to_string(DefaultRetries) +
             "), without holding up the others; a device cut inside its data is tried again from its latest "
         "archived data set; access denied is never tried again."},
        {"Several devices", {"retry-delay"}, "seconds",
         "Wait <seconds> before the first retry of a device, twice as long before each next one (default " +
             std::to_string(DefaultRetryDelaySeconds) + ")."},
        {"Several devices", {"collector"}, "name",
         "The name each download's row records as its collector (default: this machine's host name)."},
        {"Status", {"status"}, "",
         "With --archive: one line per device: its last good download (when, data sets), its last try and "
         "how it ended, failed tries in a row, its newest record."},
        {"Status", {"json"}, "", "With --status, --stats or --find: the same as one JSON document."},
        {"Status", {"stale"}, "hours",
         "With --status: exit with status 1 when a device's last good download is older than <hours> (or there "
         "is none), naming those devices on standard error, and when the archive holds no device."},
        {"Saved data", {"open"}, "file",
         "Read this program's CSV <file> (either separator, CRLF or LF) without connecting: with --export or "
         "--chart, write them without a display; alone, show its chart. A damaged file is refused naming its line "
         "and column. Without <file>, with --archive and --device: the device's archived data sets (within --start "
         "and --stop when given) in the data window, or written so with --export or --chart."},
        {"Saved data", {"view"}, "file",
         "Open the data window of a view saved with File > Save View...: its CSV file or its archive's range read "
         "again, with the range, series, cursors, zone and sides it had; a damaged file is refused saying why. With "
         "--chart, write the view's chart without a display. With --archive, the range is read from that archive "
         "(a password as --archive takes it) instead of the one the view names."},
        {"Saved data", {"channels"}, "file",
         "Read channel names, units, scale and offset from the INI file <file> ([CounterValue0] name=... "
         "unit=h scale=0.5); a bad file is a usage error naming its line."},
        {"Saved data", {"stats"}, "",
         "With --open <file>, or --archive and --device: write the statistics of the data sets (within --start "
         "and --stop when given; a file's rows by the local time they show) to standard output: the range, its "
         "gaps, each counter's min, max, mean, first, last, delta and rate per hour, each bit's time on and edges; "
         "exit status 1 when the range holds no data set."},
        {"Saved data", {"find"}, "expr",
         "With --open <file>, or --archive and --device: write the data sets (within --start and --stop when "
         "given) where <expr> happens, one line each: its time, its number, the values concerned. <expr>: \"BIT "
         "rises|falls|changes\" (Inputs.3, or a group: Alarms), \"COUNTER above|below N\", \"COUNTER rate "
         "above|below N/s|min|h|d\" or \"gap > N s|min|h|d\", channels by id or name, figures in the unit shown; "
         "exit status 1 when nothing is found, 64 for an expression that is none."},
        {"Other", {"h", "help"}, "", "Show these options, the exit statuses and a few examples."},
        {"Other", {"version"}, "", "Show the program's name and version."},
    };
    return table;
}

// Only gathers the parts of the page; it prints nothing and does not end the program, which is
// left to the caller.
std::string ClientHelpText()
{
    HelpPage page;
    page.usage = std::string("Usage: ") + ProgramCommand + " [options]";
    page.description = Description;
    page.options = ClientOptionTable();
    // The exit statuses in these notes are typed out as text. The 64 among them has to stay equal
    // to UsageErrorStatus in cli/CommandLine.h.
    page.notes = Notes;
    // Begins an example line: two blanks, the program's command, then the arguments. Taking the
    // command from ProgramCommand keeps the examples in step with the usage line.
    const auto run = [](const char* arguments) { return std::string("  ") + ProgramCommand + " " + arguments; };
    // Each entry is one line of output. An example too long for a line ends in a backslash, the
    // shell's sign that the command goes on, and the plain string after it is the rest, indented
    // by six blanks. Such pairs must stay next to each other, or the command can no longer be
    // pasted into a shell.
    page.examples = {
        run("--address 192.168.1.10 --port 49153"),
        run("--headless --address 192.168.1.10 --start 2010-05-01 \\"),
        "      --stop 2010-05-31 --utc-offset local --csv may.csv",
        run("--devices plant.txt --jobs 2 --since-archive \\"),
        "      --archive postgresql://kalvex@db.example:5432/plant",
        run("--archive plant.db --status --stale 3"),
        run("--archive plant.db --device press-1 \\"),
        "      --start \"2010-05-01 08:00\" --stop 2010-05-01T17:00 --export shift.csv",
        run("--open shift.csv --channels press.ini --chart shift.png"),
        run("--archive plant.db --device press-1 --stats --json \\"),
        "      --start 2010-05-01 --stop 2010-05-07",
        run("--open shift.csv --find \"Inputs.3 rises\" --time-zone UTC"),
        run("--archive plant.db --device press-1 --open \\"),
        "      --start 2010-05-01 --stop 2010-05-07",
        run("--view shift.view.json --chart shift.png"),
    };
    return FormatHelp(page);
}

// Tries every long name of the table and keeps the one with the smallest distance. An empty
// `typed` gives "": its distance to a name is the name's length, at least 2, and the limit is 1.
std::string NearestOptionName(const std::string& typed)
{
    // A slip of one letter in a short name, of two in a longer one; a name begun counts too.
    const size_t allowed = typed.size() >= 6 ? 2 : 1;
    // Stays empty until a name comes within the limit, which is how the caller learns that nothing
    // is near.
    std::string nearest;
    // One more than allowed, so that the single test `distance < best` below both enforces the
    // limit and finds the minimum.
    size_t best = allowed + 1;
    for (const HelpOption& option : ClientOptionTable())
        for (const std::string& name : option.names) {
            // One-letter names are left out: with a limit of 1, any single typed letter would be
            // one change away from "h" and would be answered with it.
            if (name.size() < 2)
                continue;
            // Upper and lower case count as different letters: "Port" is 1 away from "port", but
            // "PORT" is 4 away and too far.
            size_t distance = EditDistance(typed, name);
            // A name that `typed` begins counts as one edit at most, however much is left to type:
            // "arch" is 3 away from "archive" and would otherwise be over its limit of 1. An exact
            // match keeps its 0. Three letters are required because shorter beginnings fit too
            // many names, and an empty one fits them all. A `typed` longer than the name simply
            // compares unequal.
            if (typed.size() >= 3 && name.compare(0, typed.size(), typed) == 0)
                distance = std::min<size_t>(distance, 1);
            // Strictly smaller, so the first of several equals stays: "sta" begins "start",
            // "stale", "status" and "stats", all counted as 1, and the answer is "start", the
            // earliest in the table.
            if (distance < best) {
                best = distance;
                nearest = name;
            }
        }
    return nearest;
}
