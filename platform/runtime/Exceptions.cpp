/*
 * Fills in a message pattern; a pattern without "%s" comes back unchanged and the argument is
 * dropped.
 */
#include "platform/runtime/Exceptions.h"

std::string FormatMessage(const std::string& pattern, const std::string& argument)
{
    const std::string::size_type at = pattern.find("%s");
    if (at == std::string::npos)
        return pattern;
    std::string result = pattern;
    result.replace(at, 2, argument);
    return result;
}
