#pragma once
// Decimal and hexadecimal number text.
#include <cstdint>
#include <string>

std::string IntToStr(int64_t value);
// Upper-case hexadecimal, left-padded with '0' to `digits`, never truncated.
std::string IntToHex(uint32_t value, int digits);
