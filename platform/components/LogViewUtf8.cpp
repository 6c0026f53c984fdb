/*
 * Decodes UTF-8 one character at a time and converts positions between bytes and UTF-16 units.
 * Beyond the shortcut for pure ASCII lines, text, lengths and offsets all come from the same
 * decoder, so they agree even on malformed input. A line object decodes once and then answers from
 * its table, by index one way and by binary search the other. The two free functions build no
 * string and walk their bytes on each call.
 */
#include "platform/components/LogViewUtf8.h"

#include <algorithm>

namespace {

// One character at `bytes[pos]`: its code point (U+FFFD for a byte that starts no valid
// sequence) and its length in bytes.
struct Decoded {
    char32_t codePoint;
    size_t length;
};

Decoded DecodeAt(std::string_view bytes, size_t pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong two-byte forms, and a lead above F4 would exceed
    // U+10FFFF, so both end in the one-byte replacement below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    if (pos + length > bytes.size())
        return {0xFFFD, 1};
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        // A broken sequence consumes its lead alone, and the bytes behind it are decoded afresh:
        // E2 82 41 gives U+FFFD, U+FFFD, 'A'.
        if ((next & 0xC0) != 0x80)
            return {0xFFFD, 1};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Catches what the bit patterns let through: E0 80 80 decodes to 0, below the minimum 0x800,
    // and ED A0 80 to the surrogate D800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {0xFFFD, 1};
    return {codePoint, length};
}

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

LogViewLineText::LogViewLineText(std::string_view bytes)
{
    if (IsAscii(bytes)) {
        text_ = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return;
    }
    text_.reserve(static_cast<qsizetype>(bytes.size()));
    byteOfUnit_.reserve(bytes.size() + 1);
    for (size_t pos = 0; pos < bytes.size();) {
        const Decoded decoded = DecodeAt(bytes, pos);
        const char32_t codePoint[] = {decoded.codePoint};
        const QString character = QString::fromUcs4(codePoint, 1);
        // Both halves of a surrogate pair get the first byte of their character. For "aé" (61 C3
        // A9) the finished table is 0, 1, 3.
        for (qsizetype i = 0; i < character.size(); ++i)
            byteOfUnit_.push_back(static_cast<uint32_t>(pos));
        text_ += character;
        pos += decoded.length;
    }
    byteOfUnit_.push_back(static_cast<uint32_t>(bytes.size()));
}

size_t LogViewLineText::ByteOf(qsizetype unit) const
{
    unit = std::clamp<qsizetype>(unit, 0, text_.size());
    return byteOfUnit_.empty() ? static_cast<size_t>(unit) : byteOfUnit_[static_cast<size_t>(unit)];
}

qsizetype LogViewLineText::UnitOf(size_t byte) const
{
    if (byteOfUnit_.empty())
        return static_cast<qsizetype>(std::min<size_t>(byte, static_cast<size_t>(text_.size())));
    // The table never decreases, so binary search works; of a surrogate pair it finds the first
    // unit.
    const auto at = std::lower_bound(byteOfUnit_.begin(), byteOfUnit_.end(), static_cast<uint32_t>(byte));
    return static_cast<qsizetype>(at - byteOfUnit_.begin());
}

qsizetype Utf16Length(std::string_view bytes)
{
    qsizetype units = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        const Decoded decoded = DecodeAt(bytes, pos);
        units += decoded.codePoint > 0xFFFF ? 2 : 1;
        pos += decoded.length;
    }
    return units;
}

size_t ByteOffsetOfUnits(std::string_view bytes, qsizetype units)
{
    size_t pos = 0;
    while (pos < bytes.size() && units > 0) {
        const Decoded decoded = DecodeAt(bytes, pos);
        // A position between the halves of a surrogate pair takes this to -1, and the result lies
        // behind the whole character.
        units -= decoded.codePoint > 0xFFFF ? 2 : 1;
        pos += decoded.length;
    }
    return pos;
}
