#pragma once
// What --stats goes with on the command line. Apart from cli/StatsCommand, which runs it, so
// that reading the command line needs nothing of the run.
#include <functional>
#include <string>

// What the command line must not hold with --stats, as an error text, or "": it needs a file
// (`openFile`) or an archive and a device (`archiveAndDevice`); `isSet` says whether an option
// was given.
std::string StatsOptionsProblem(bool openFile, bool archiveAndDevice, const std::function<bool(const char* name)>& isSet);
