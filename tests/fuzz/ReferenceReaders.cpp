/*
 * Turns text into a 32-bit integer or an IPv4 address, with nullopt for text outside the accepted
 * forms. Both readers check the characters before they convert, so the standard conversions meet
 * only digits and prefixes. Neither keeps anything between calls.
 */
#include "ReferenceReaders.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

const char DecimalDigits[] = "0123456789";
const char HexDigits[] = "0123456789abcdefABCDEF";

// True for empty text too, so callers test for emptiness themselves.
bool OnlyOf(const std::string& text, const char* characters)
{
    return text.find_first_not_of(characters) == std::string::npos;
}

// The digits without their leading zeros ("0" when all are zeros).
std::string Significant(const std::string& digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::optional<int32_t> ReferenceInteger(const std::string& text)
{
    // Only leading spaces are skipped; a trailing one fails the digit check.
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const std::string rest = text.substr(start);

    std::string hex;
    // Hex takes no sign: "-$10" falls to the decimal branch and is refused at its '$'.
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        hex = rest.substr(1);
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        hex = rest.substr(2);
    else {
        const bool sign = rest[0] == '+' || rest[0] == '-';
        const std::string digits = rest.substr(sign ? 1 : 0);
        if (digits.empty() || !OnlyOf(digits, DecimalDigits))
            return std::nullopt;
        const std::string significant = Significant(digits);
        // Ten digits hold every int32_t value and keep std::stoll from throwing.
        if (significant.size() > 10)
            return std::nullopt;
        long long value = std::stoll(significant);
        if (rest[0] == '-')
            value = -value;
        if (value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return static_cast<int32_t>(value);
    }
    if (hex.empty() || !OnlyOf(hex, HexDigits))
        return std::nullopt;
    const std::string significant = Significant(hex);
    if (significant.size() > 8)
        return std::nullopt;
    // Eight digits fill all 32 bits, so "$FFFFFFFF" wraps to -1.
    return static_cast<int32_t>(static_cast<uint32_t>(std::stoul(significant, nullptr, 16)));
}

std::optional<uint32_t> ReferenceIPv4Address(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        // Empty parts are kept, so "1..2" is refused below.
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() > 4)
        return std::nullopt;

    std::vector<unsigned long long> values;
    for (const std::string& part : parts) {
        // strtoull with base 0 knows the three forms; it must take the whole part, which
        // has to begin with a digit (no blanks, no sign) and hold nothing else.
        if (part.empty() || part[0] < '0' || part[0] > '9' || !OnlyOf(part, "0123456789abcdefABCDEFxX"))
            return std::nullopt;
        // strtoull reports overflow through errno but never clears it.
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(part.c_str(), &end, 0);
        // Base 0 reads "08" as octal and stops at the 8, so the end check refuses it.
        if (errno != 0 || end != part.c_str() + part.size() || value > 0xFFFFFFFFull)
            return std::nullopt;
        values.push_back(value);
    }

    unsigned long long address = 0;
    const size_t last = values.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        if (values[i] > 0xFF)
            return std::nullopt;
        address |= values[i] << (8 * (3 - i));
    }
    // The last part fills all remaining bytes: "10.258" has last = 1 and room = 24, giving
    // 0x0A000102, or 10.0.1.2.
    const unsigned long long room = 8 * (4 - last);  // bits left for the last part
    if (room < 32 && values[last] >> room != 0)
        return std::nullopt;
    return static_cast<uint32_t>(address | values[last]);
}
