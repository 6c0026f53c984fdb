/*
 * Copies a text byte by byte into quotes, escaping what is not printable and counting the limit in
 * bytes read, not in characters written.
 */
#include "records/QuotedText.h"

std::string QuotedText(std::string_view text)
{
    constexpr size_t MaxBytes = 40;
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < MaxBytes; ++i) {
        // Unsigned, since a negative char would give a negative index into `hex`; 0xE9 becomes
        // \xE9.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + (text.size() > MaxBytes ? "...'" : "'");
}
