/*
 * Checks that FormatMessage puts its argument into the first %s alone, and that EConvertError can
 * be caught as Exception with its text intact.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Exceptions.h"

namespace {

TEST(Exceptions, FormatMessageFillsOnlyTheFirstPlaceholder)
{
    EXPECT_EQ(FormatMessage("'%s' bad", "12"), "'12' bad");
    EXPECT_EQ(FormatMessage("%s and %s", "a"), "a and %s");
    EXPECT_EQ(FormatMessage("no placeholder", "x"), "no placeholder");
    // The argument is not searched for placeholders again.
    EXPECT_EQ(FormatMessage("'%s'", "%s"), "'%s'");
    EXPECT_EQ(FormatMessage("'%s'", ""), "''");
}

TEST(Exceptions, ConvertErrorIsAnExceptionWithItsMessage)
{
    // Catching the base type is part of the check: an unrelated EConvertError would escape the
    // handler and fail the test.
    try {
        throw EConvertError("text");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "text");
        EXPECT_STREQ(e.what(), "text");
    }
}

} // namespace
