#pragma once
// How the log shows packet values.
#include <cstddef>
#include <cstdint>
#include <string>

// Unsigned decimal, no leading zeros, no grouping.
std::string FormatDecimal(uint32_t value);
// Upper-case hexadecimal, at least 4 digits, never truncated.
std::string FormatHex(uint32_t value);

// The same texts appended to `out`, without a string of their own: they run for every value
// of every data set.
void AppendDecimal(uint32_t value, std::string& out);
void AppendHex(uint32_t value, std::string& out);

// The same texts written from `out` on, which must have room for the longest; returns
// where the text ends.
constexpr size_t MaxDecimalDigits = 10;  // 4294967295
constexpr size_t MaxHexDigits = 8;       // FFFFFFFF
char* WriteDecimal(uint32_t value, char* out);
char* WriteHex(uint32_t value, char* out);
