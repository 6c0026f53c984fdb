/*
 * Runs StrToInt over texts it must read and texts it must refuse. A refusal is an EConvertError
 * whose message quotes the text unchanged, blanks included.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/IntegerReader.h"

namespace {

struct Accepted {
    std::string text;
    int32_t value;
};

TEST(IntegerReader, AcceptsDecimalAndHexadecimalForms)
{
    // Hexadecimal digits fill a 32-bit pattern that is read as signed: 0xfffffff1 is 4294967281,
    // less 2^32 gives -15. Decimal input has no such wrap, so 2147483648 is refused below while
    // $80000000 is accepted here.
    const std::vector<Accepted> cases = {
        {"2", 2},
        {"+2", 2},
        {" 2", 2},
        {"   -5", -5},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"000000000000002147483647", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$A", 10},
        {"xA", 10},
        {"XA", 10},
        {"0xA", 10},
        {"0Xa", 10},
        {" $ff", 255},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"0xfffffff1", -15},
        {"$00000000FFFFFFFF", -1},  // leading zeros do not count against the eight digits
        {"$0", 0},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(IntegerReader, RejectsEverythingElseNamingTheText)
{
    const std::vector<std::string> cases = {
        "",
        " ",
        "   ",
        "2 ",         // trailing blank
        "2x",
        "- 5",        // blank between sign and digits
        "+ 2",
        "-",
        "+",
        "2.5",
        "2,5",
        "2147483648",
        "-2147483649",
        "99999999999",
        "-0x10",      // hexadecimal takes no sign
        "+$10",
        "$",
        "0x",
        "x",
        "$100000000",  // nine significant digits
        "$FG",
        "0x 1",
        "\t2",        // only spaces count as blanks
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE("text '" + text + "'");
        try {
            StrToInt(text);
            // Reached only if StrToInt returned; without this line a wrongly accepted text would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' ist kein gültiger Integerwert");
        }
    }
}

} // namespace
