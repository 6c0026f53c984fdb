/*
 * Reads a signed 32-bit integer from text. StrToInt skips leading blanks, lets the prefix choose
 * between ReadHex and ReadDecimal, and throws when the chosen one fails. Both readers must reach
 * the end of the text, so a trailing blank or letter is refused, and they set the result only on
 * success.
 */
#include "platform/runtime/IntegerReader.h"

#include "platform/runtime/Exceptions.h"

namespace {

const char kInvalidInteger[] = "'%s' ist kein gültiger Integerwert";

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of a hexadecimal prefix at `pos` ($, x, X, 0x, 0X), or 0 when there is none.
std::string::size_type HexPrefixLength(const std::string& text, std::string::size_type pos)
{
    const char first = text[pos];
    if (first == '$' || first == 'x' || first == 'X')
        return 1;
    if (first == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        return 2;
    return 0;
}

bool ReadHex(const std::string& text, std::string::size_type pos, int32_t& result)
{
    if (pos >= text.size())
        return false;
    // The range check after each digit keeps the value below 2^32, so the next multiplication fits
    // 64 bits however long the text is. Leading zeros do not count against the limit.
    uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigitValue(text[pos]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull)  // more than eight significant digits
            return false;
    }
    // The 32 bits are taken as a signed number: FFFFFFFF is -1.
    result = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

bool ReadDecimal(const std::string& text, std::string::size_type pos, int32_t& result)
{
    bool negative = false;
    // A sign belongs to the decimal form only: "-$10" has no prefix at its '-', comes here and
    // fails at '$'.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size())
        return false;
    // The negative side reaches one further: "-2147483648" is read, "2147483648" is refused.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDecimalDigit(text[pos]))
            return false;
        value = value * 10 + (text[pos] - '0');
        if (value > limit)
            return false;
    }
    result = static_cast<int32_t>(negative ? -value : value);
    return true;
}

} // namespace

int32_t StrToInt(const std::string& text)
{
    std::string::size_type pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;

    int32_t result = 0;
    bool ok = false;
    if (pos < text.size()) {
        // A prefix with no digits after it, such as "0x", leaves ReadHex at the end of the text,
        // which it refuses.
        const std::string::size_type prefix = HexPrefixLength(text, pos);
        ok = prefix > 0 ? ReadHex(text, pos + prefix, result) : ReadDecimal(text, pos, result);
    }
    if (!ok)
        throw EConvertError(FormatMessage(kInvalidInteger, text));
    return result;
}
