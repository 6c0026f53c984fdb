#pragma once
// What --stats and --find go with on the command line. Apart from the commands that run them,
// so that reading the command line needs nothing of the run.
#include <functional>
#include <string>

// What the command line must not hold with `option` ("stats", "find"), which `doing` says
// what it does of the data sets ("writes the figures of"), as an error text, or "": it needs
// a file (`openFile`) or an archive and a device (`archiveAndDevice`); `isSet` says whether an
// option was given.
std::string SavedDataOptionsProblem(const char* option, const char* doing, bool openFile, bool archiveAndDevice,
                                    const std::function<bool(const char* name)>& isSet);
