/*
 * Lays out a help page as plain text from a table of options. FormatHelp first collects the group
 * headings, then walks the options once for each group, taking the label from HelpOptionLabel and
 * the wrapped description from WrapText. Nothing is kept between calls.
 */
#include "cli/HelpText.h"

#include <algorithm>
#include <sstream>

namespace {

// Where the descriptions start: most labels fit in front of it.
constexpr size_t DescriptionColumn = 28;

}  // namespace

std::string HelpOptionLabel(const HelpOption& option)
{
    std::string label = "  ";
    for (size_t i = 0; i < option.names.size(); ++i) {
        if (i > 0)
            label += ", ";
        label += (option.names[i].size() == 1 ? "-" : "--") + option.names[i];
    }
    if (!option.valueName.empty())
        label += " <" + option.valueName + ">";
    return label;
}

std::string WrapText(const std::string& text, size_t width, size_t firstIndent, size_t indent)
{
    std::istringstream words(text);
    std::string word;
    std::string out;
    std::string line(firstIndent, ' ');
    bool lineHasWord = false;
    // Reading with >> drops line breaks and runs of blanks, so the text is reflowed whatever its
    // own layout.
    while (words >> word) {
        // The 1 is the blank before the word: at width 80, a line of 70 takes a word of 9 but not
        // one of 10. Testing lineHasWord keeps an overlong word from leaving an empty line before
        // it.
        if (lineHasWord && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.assign(indent, ' ');
            lineHasWord = false;
        }
        if (lineHasWord)
            line += ' ';
        line += word;
        lineHasWord = true;
    }
    // A text without words still gives one line, the first indent and its line break.
    return out + line + '\n';
}

std::string FormatHelp(const HelpPage& page)
{
    std::string out = page.usage + "\n" + WrapText(page.description, HelpWidth, 0, 0);
    std::vector<std::string> groups;
    // Options of one group need not stand together in the table: the search adds a heading only at
    // its first appearance.
    for (const HelpOption& option : page.options)
        if (std::find(groups.begin(), groups.end(), option.group) == groups.end())
            groups.push_back(option.group);
    for (const std::string& group : groups) {
        out += "\n" + group + ":\n";
        for (const HelpOption& option : page.options) {
            if (option.group != group)
                continue;
            const std::string label = HelpOptionLabel(option);
            // The 2 keeps at least two blanks before the description: a label of 26 shares its
            // line, one of 27 gets its own.
            if (label.size() + 2 <= DescriptionColumn) {
                const std::string text = WrapText(option.description, HelpWidth, DescriptionColumn, DescriptionColumn);
                // The wrapped text starts with 28 blanks, and the label takes the place of as many
                // as it is long. "  -h, --help" has 12 characters, so 16 blanks remain and the
                // description still starts in its column.
                out += label + text.substr(label.size());
            } else {
                out += label + "\n" + WrapText(option.description, HelpWidth, DescriptionColumn, DescriptionColumn);
            }
        }
    }
    if (!page.notes.empty())
        out += "\n" + page.notes;
    if (!page.examples.empty()) {
        out += "\nExamples:\n";
        for (const std::string& example : page.examples)
            out += example + "\n";
    }
    return out;
}
