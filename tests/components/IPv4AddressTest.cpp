// The classic IPv4 text forms the address field accepts, and what it refuses.
#include <gtest/gtest.h>

#include "platform/components/ClientSocket.h"

namespace {

TEST(ParseIPv4Address, AcceptsDottedShortOctalAndHexForms)
{
    const std::vector<std::pair<std::string, uint32_t>> table{
        {"127.0.0.1", 0x7F000001},
        {"192.0.2.100", 0xC0000264},  // a documentation address: parsed, never dialled
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"127.1", 0x7F000001},          // b fills 24 bits
        {"198.16777215", 0xC6FFFFFF},
        {"198.51.100", 0xC6330064},      // c fills 16 bits
        {"198.51.65535", 0xC633FFFF},
        {"2130706433", 0x7F000001},     // one 32-bit number
        {"4294967295", 0xFFFFFFFF},
        {"0", 0},
        {"0177.0.0.01", 0x7F000001},    // octal
        {"0300.0250.00.0144", 0xC0A80064},
        {"0x7f.0.0.0x1", 0x7F000001},   // hexadecimal
        {"0XC0.0xA8.0X0.0x64", 0xC0A80064},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"0x7F000001", 0x7F000001},
        {"017700000001", 0x7F000001},
        {"00000000000000000127.0.0.1", 0x57000001},  // leading zeros make it octal 0127 = 87
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text);
        uint32_t address = 0xDEADBEEF;
        ASSERT_TRUE(ParseIPv4Address(text, address));
        EXPECT_EQ(address, expected);
    }
}

TEST(ParseIPv4Address, RejectsEverythingElse)
{
    const std::vector<std::string> table{
        "",
        "256.0.0.1",            // a byte part out of range
        "1.2.3.256",
        "1.2.65536",            // last part beyond 16 bits
        "1.16777216",           // beyond 24 bits
        "4294967296",           // beyond 32 bits
        "99999999999999999999", // far beyond, no overflow into a small value
        "0x100000000",
        "1.2.3.4.5",            // more than four parts
        "1..2.3",               // empty parts
        ".1.2.3",
        "1.2.3.",
        "08.0.0.1",             // 8 is no octal digit
        "0x.1.2.3",             // hex prefix without digits
        "0xg",
        "1.2.3.4x",             // trailing garbage
        "1.2.3.4 ",
        " 1.2.3.4",
        "+1.2.3.4",
        "-1",
        "localhost",
        "logger.example",
        "::1",
    };
    for (const std::string& text : table) {
        SCOPED_TRACE(text);
        uint32_t address = 0;
        EXPECT_FALSE(ParseIPv4Address(text, address));
    }
}

}  // namespace
