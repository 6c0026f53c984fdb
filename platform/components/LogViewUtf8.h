#pragma once
// The log keeps UTF-8; Qt lays out and edits UTF-16. A line is decoded as Qt would show
// it (each byte that is no valid UTF-8 becomes one U+FFFD), together with where each UTF-16
// unit's character starts in the bytes, so that caret and selection can go back and forth.
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

class LogViewLineText {
public:
    explicit LogViewLineText(std::string_view bytes);

    const QString& Text() const { return text_; }
    // Byte offset of a UTF-16 position (0..Text().size()).
    size_t ByteOf(qsizetype unit) const;
    // UTF-16 position of a byte offset that starts a character (or the end).
    qsizetype UnitOf(size_t byte) const;

private:
    QString text_;
    // Empty for pure ASCII, where units and bytes are the same; else one entry per unit and
    // one for the end.
    std::vector<uint32_t> byteOfUnit_;
};

// The number of UTF-16 units the bytes decode to, by the same rules.
qsizetype Utf16Length(std::string_view bytes);
// The byte offset where the UTF-16 position `units` falls (clamped to the end).
size_t ByteOffsetOfUnits(std::string_view bytes, qsizetype units);
