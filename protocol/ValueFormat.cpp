/*
 * Turns 32-bit values into decimal or hexadecimal text. Two digit routines fill a stack buffer
 * backwards, lowest digit first, and the Format, Append and Write functions differ only in where
 * they put the result. The digits carry no terminating zero, so the buffer's end is what bounds
 * them.
 */
#include "protocol/ValueFormat.h"

#include <cstring>

namespace {

// Both formats fill a small buffer from its end and return where the text begins.
char* DecimalDigits(uint32_t value, char (&buffer)[MaxDecimalDigits])
{
    char* begin = buffer + sizeof buffer;
    // The test comes last so that 0 still gives one digit; 4294967295 fills all ten places.
    do {
        *--begin = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return begin;
}

char* HexDigits(uint32_t value, char (&buffer)[MaxHexDigits])
{
    static const char hexDigits[] = "0123456789ABCDEF";
    constexpr int minDigits = 4;
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    do {
        *--begin = hexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // Pads only short values: 0x1F becomes 001F, while 0x12345 keeps its five digits.
    while (end - begin < minDigits)
        *--begin = '0';
    return begin;
}

}  // namespace

std::string FormatDecimal(uint32_t value)
{
    char buffer[MaxDecimalDigits];
    return std::string(DecimalDigits(value, buffer), buffer + sizeof buffer);
}

std::string FormatHex(uint32_t value)
{
    char buffer[MaxHexDigits];
    return std::string(HexDigits(value, buffer), buffer + sizeof buffer);
}

void AppendDecimal(uint32_t value, std::string& out)
{
    char buffer[MaxDecimalDigits];
    out.append(DecimalDigits(value, buffer), buffer + sizeof buffer);
}

void AppendHex(uint32_t value, std::string& out)
{
    char buffer[MaxHexDigits];
    out.append(HexDigits(value, buffer), buffer + sizeof buffer);
}

namespace {

char* CopyText(const char* begin, const char* end, char* out)
{
    const size_t size = static_cast<size_t>(end - begin);
    std::memcpy(out, begin, size);
    return out + size;
}

}  // namespace

// Writes no terminator; the returned pointer is where a caller can continue with the next text.
char* WriteDecimal(uint32_t value, char* out)
{
    char buffer[MaxDecimalDigits];
    return CopyText(DecimalDigits(value, buffer), buffer + sizeof buffer, out);
}

char* WriteHex(uint32_t value, char* out)
{
    char buffer[MaxHexDigits];
    return CopyText(HexDigits(value, buffer), buffer + sizeof buffer, out);
}
