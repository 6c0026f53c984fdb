/*
 * Builds number text, the hexadecimal form from its lowest digit upwards.
 */
#include "platform/runtime/NumberText.h"

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(uint32_t value, int digits)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::string text;
    // Runs once even for 0, which gives "0" rather than an empty text.
    do {
        text.insert(text.begin(), kHexDigits[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    if (digits > static_cast<int>(text.size()))
        text.insert(0, static_cast<std::string::size_type>(digits) - text.size(), '0');
    return text;
}
