#pragma once
// Reads a signed 32-bit integer: decimal with optional sign, or $, x, X, 0x, 0X hexadecimal.
#include <cstdint>
#include <string>

// Throws EConvertError "'<text>' ist kein gültiger Integerwert".
int32_t StrToInt(const std::string& text);
