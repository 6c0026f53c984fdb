/*
 * Checks, for an option that reads saved data sets, that no conflicting option is given and that a
 * source is named.
 */
#include "cli/SavedDataOptions.h"

#include <cstring>

std::string SavedDataOptionsProblem(const char* option, const char* doing, bool openFile, bool archiveAndDevice,
                                    const std::function<bool(const char* name)>& isSet)
{
    // The list holds "find" itself, so the option's own name is skipped; otherwise --find would
    // refuse itself.
    for (const char* name : {"headless", "address", "port", "csv", "export", "chart", "devices", "status",
                             "since-archive", "stats", "find"})
        if (std::strcmp(name, option) != 0 && isSet(name))
            return std::string("--") + option + " " + doing + " saved data sets: it cannot go with --" + name + ".";
    if (!openFile && !archiveAndDevice)
        return std::string("--") + option + " needs --open FILE, or --archive and --device.";
    return {};
}
