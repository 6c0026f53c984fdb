#pragma once
// The client's options in one table: the parser takes its options from it and --help is
// made from it, so no option can be read without being listed.
#include <string>
#include <vector>

#include "cli/HelpText.h"

const std::vector<HelpOption>& ClientOptionTable();

// The whole --help: the options under their headings, what runs without a window do,
// the exit statuses and a few examples; every line at most 80 columns.
std::string ClientHelpText();
