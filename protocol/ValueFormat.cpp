#include "protocol/ValueFormat.h"

// Both formats fill a small buffer from its end: they run for every value of every data set.

std::string FormatDecimal(uint32_t value)
{
    char buffer[10];  // 4294967295 has 10 digits
    char* begin = buffer + sizeof buffer;
    do {
        *--begin = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(begin, buffer + sizeof buffer);
}

std::string FormatHex(uint32_t value)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    constexpr int minDigits = 4;
    char buffer[8];  // FFFFFFFF has 8 digits
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    do {
        *--begin = hexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (end - begin < minDigits)
        *--begin = '0';
    return std::string(begin, end);
}
