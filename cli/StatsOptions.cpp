/*
 * Refuses --stats beside options it cannot be combined with, naming the first one found in the
 * order of the list, and then asks for a data source.
 */
#include "cli/StatsOptions.h"

std::string StatsOptionsProblem(bool openFile, bool archiveAndDevice, const std::function<bool(const char* name)>& isSet)
{
    for (const char* name :
         {"headless", "address", "port", "csv", "export", "chart", "devices", "status", "since-archive"})
        if (isSet(name))
            return std::string("--stats writes the figures of saved data sets: it cannot go with --") + name + ".";
    if (!openFile && !archiveAndDevice)
        return "--stats needs --open FILE, or --archive and --device.";
    return {};
}
