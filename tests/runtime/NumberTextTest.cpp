/*
 * Checks the texts of IntToStr and IntToHex at the ends of their ranges and for odd widths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/runtime/NumberText.h"

namespace {

TEST(NumberText, IntToStrCoversTheWholeRange)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(4294967295LL), "4294967295");
    // The magnitude of this value, 2^63, does not fit int64_t, so plain negation before writing
    // the digits would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

TEST(NumberText, IntToHexPadsInUpperCaseAndNeverTruncates)
{
    EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
    EXPECT_EQ(IntToHex(0xabcdef, 2), "ABCDEF");
    EXPECT_EQ(IntToHex(0xFFFFFFFFu, 8), "FFFFFFFF");
    EXPECT_EQ(IntToHex(0xFFFFFFF1u, 10), "00FFFFFFF1");
    EXPECT_EQ(IntToHex(0, 2), "00");
    // A width of zero or less still leaves one digit for zero.
    EXPECT_EQ(IntToHex(0, 0), "0");
    EXPECT_EQ(IntToHex(0x10, -1), "10");
}

} // namespace
