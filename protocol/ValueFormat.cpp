#include "protocol/ValueFormat.h"

namespace {

// Both formats fill a small buffer from its end and return where the text begins.
char* DecimalDigits(uint32_t value, char (&buffer)[10])  // 4294967295 has 10 digits
{
    char* begin = buffer + sizeof buffer;
    do {
        *--begin = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return begin;
}

char* HexDigits(uint32_t value, char (&buffer)[8])  // FFFFFFFF has 8 digits
{
    static const char hexDigits[] = "0123456789ABCDEF";
    constexpr int minDigits = 4;
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    do {
        *--begin = hexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (end - begin < minDigits)
        *--begin = '0';
    return begin;
}

}  // namespace

std::string FormatDecimal(uint32_t value)
{
    char buffer[10];
    return std::string(DecimalDigits(value, buffer), buffer + sizeof buffer);
}

std::string FormatHex(uint32_t value)
{
    char buffer[8];
    return std::string(HexDigits(value, buffer), buffer + sizeof buffer);
}

void AppendDecimal(uint32_t value, std::string& out)
{
    char buffer[10];
    out.append(DecimalDigits(value, buffer), buffer + sizeof buffer);
}

void AppendHex(uint32_t value, std::string& out)
{
    char buffer[8];
    out.append(HexDigits(value, buffer), buffer + sizeof buffer);
}
