#pragma once
// The client's options in one table: the parser takes its options from it and --help is
// made from it, so no option can be read without being listed.
#include <string>
#include <vector>

#include "cli/HelpText.h"

const std::vector<HelpOption>& ClientOptionTable();

// The long option of the table nearest to `typed` (without its dashes): fewest letters
// added, dropped, changed or swapped, or one that `typed` begins; "" when none is near
// enough to be what was meant.
std::string NearestOptionName(const std::string& typed);

// The whole --help: the options under their headings, what runs without a window do,
// the exit statuses and a few examples; every line at most 80 columns.
std::string ClientHelpText();
