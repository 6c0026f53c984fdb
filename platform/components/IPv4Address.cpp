// The classic IPv4 text form: "a.b.c.d", "a.b.c", "a.b" or "a", each part decimal,
// octal after a leading 0 or hexadecimal after 0x; the last part fills the remaining bytes.
#include <cstdint>
#include <string>

#include "platform/components/ClientSocket.h"

namespace {

int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Reads one part at `pos`; false when there is no number there or it exceeds 32 bits.
bool ReadPart(const std::string& text, size_t& pos, uint64_t& value)
{
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
        return false;
    int base = 10;
    if (text[pos] == '0') {
        base = 8;  // the 0 itself counts as an octal digit, so "0" alone is zero
        if (pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
    }
    const size_t start = pos;
    value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], base);
        if (digit < 0)
            break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu)
            return false;
    }
    return pos > start;
}

}  // namespace

bool ParseIPv4Address(const std::string& text, uint32_t& address)
{
    uint64_t parts[4];
    int count = 0;
    size_t pos = 0;
    for (;;) {
        if (count == 4 || !ReadPart(text, pos, parts[count]))
            return false;
        ++count;
        if (pos == text.size())
            break;
        if (text[pos] != '.')
            return false;  // anything else after a number, an invalid octal digit included
        ++pos;
    }

    // Every part but the last is one byte; the last fills the bytes that are left.
    const uint64_t lastLimit = count == 1 ? 0xFFFFFFFFu : (uint64_t{1} << (8 * (5 - count))) - 1;
    uint64_t result = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (parts[i] > 0xFF)
            return false;
        result |= parts[i] << (8 * (3 - i));
    }
    if (parts[count - 1] > lastLimit)
        return false;
    address = static_cast<uint32_t>(result | parts[count - 1]);
    return true;
}
