#pragma once
// A program's --help made from one table of its options, grouped under headings and
// wrapped to a terminal's 80 columns. The same table gives the parser its options, so an
// option cannot be read without being listed, nor listed without being read.
#include <string>
#include <vector>

struct HelpOption {
    std::string group;               // the heading it is listed under
    std::vector<std::string> names;  // "h", "help": one letter for -h, more for --help
    std::string valueName;           // "port" shows as --port <port>; empty for a flag
    std::string description;
};

struct HelpPage {
    std::string usage;        // "Usage: kalvex_logger_sim [options]"
    std::string description;  // wrapped under the usage line
    std::vector<HelpOption> options;  // listed by group, in the order each group first appears
    std::string notes;                // as written (lines of at most 80 columns), after the options
    std::vector<std::string> examples;  // command lines, each on its own lines under "Examples:"
};

constexpr size_t HelpWidth = 80;

// The options' column: "  -h, --help", "  --port <port>".
std::string HelpOptionLabel(const HelpOption& option);

// `text` broken between words into lines of at most `width` columns, each but the first
// indented by `indent` blanks (the first by `firstIndent`); a word longer than a line
// stands alone. Every line ends with '\n'.
std::string WrapText(const std::string& text, size_t width, size_t firstIndent, size_t indent);

// The whole help: usage, description, the options under their headings, the notes and the
// examples.
std::string FormatHelp(const HelpPage& page);
