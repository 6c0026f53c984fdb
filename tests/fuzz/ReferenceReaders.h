#pragma once
// Second opinions for the fuzz targets: the integer and IPv4 address forms written out
// plainly, by another route than the readers under test, so that any disagreement shows.
#include <cstdint>
#include <optional>
#include <string>

// A signed 32-bit integer after leading blanks: [+-]digits, or $, x, X, 0x, 0X and one to
// eight significant hexadecimal digits; nothing may follow.
std::optional<int32_t> ReferenceInteger(const std::string& text);

// One to four parts separated by '.', each decimal, octal (leading 0) or hexadecimal
// (0x); every part but the last is one byte, the last fills the bytes that are left.
std::optional<uint32_t> ReferenceIPv4Address(const std::string& text);
