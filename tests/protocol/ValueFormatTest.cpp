/*
 * Checks the two number formatters against tables of values paired with their exact text, decimal
 * and hexadecimal, each covering both ends of the 32-bit range.
 */
#include "protocol/ValueFormat.h"

#include <gtest/gtest.h>

TEST(ValueFormatTest, Decimal)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0u, "0"},
        {7u, "7"},
        {10u, "10"},
        {1000u, "1000"},  // no grouping
        {1234567u, "1234567"},
        {2147483648u, "2147483648"},  // unsigned, never negative
        {4294967295u, "4294967295"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FormatDecimal(value), text);
    }
}

TEST(ValueFormatTest, HexIsUpperCaseAtLeastFourDigitsNeverTruncated)
{
    // Four digits are a minimum width, not a limit: 165 is A5 and is padded to "00A5", while 65536
    // needs five digits and keeps all of them as "10000".
    const std::pair<uint32_t, const char*> cases[] = {
        {0u, "0000"},
        {0xAu, "000A"},
        {165u, "00A5"},
        {0xABCu, "0ABC"},
        {0xFFFFu, "FFFF"},
        {65536u, "10000"},
        {0xABCDEFu, "ABCDEF"},
        {0x1000000u, "1000000"},
        {0x7FFFFFFFu, "7FFFFFFF"},
        {0xFFFFFFFFu, "FFFFFFFF"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FormatHex(value), text);
    }
}
