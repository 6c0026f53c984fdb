/*
 * Text without a line break comes back as it is, outer blanks included; other text is cut at each
 * CR or LF.
 */
#include "platform/runtime/OneLine.h"

std::string OneLine(const std::string& text)
{
    if (text.find_first_of("\r\n") == std::string::npos)
        return text;
    std::string line;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        const size_t first = text.find_first_not_of(" \t", begin);
        // The empty piece inside a CR LF pair, or one of blanks only, adds no separator.
        if (first != std::string::npos && first < end) {
            const size_t last = text.find_last_not_of(" \t", end - 1);
            if (!line.empty())
                line += "; ";
            line.append(text, first, last - first + 1);
        }
        begin = end + 1;
    }
    return line;
}
