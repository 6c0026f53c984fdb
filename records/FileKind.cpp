/*
 * Tells a file's kind from its first bytes and words it for a message. FileKindOf tries the
 * signatures in table order, and only when none fits does it look for control characters that
 * separate binary from text. An empty head has neither and counts as text.
 */
#include "records/FileKind.h"

namespace {

// The length is given with the bytes because a signature may hold a zero, as SQLite's does at its
// end, where a plain C string would stop.
struct Signature {
    std::string_view bytes;
    FileKind kind;
};

// Their own first bytes, as each format defines them.
constexpr Signature Signatures[] = {
    {std::string_view("SQLite format 3\0", 16), FileKind::Sqlite},
    {std::string_view("\x89PNG\r\n\x1a\n", 8), FileKind::Png},
    {std::string_view("\xFF\xD8\xFF", 3), FileKind::Jpeg},
    {std::string_view("%PDF-", 5), FileKind::Pdf},
    {std::string_view("PK\x03\x04", 4), FileKind::Zip},
    {std::string_view("\x1F\x8B", 2), FileKind::Gzip},
    {std::string_view("\xFF\xFE", 2), FileKind::Utf16},
    {std::string_view("\xFE\xFF", 2), FileKind::Utf16},
};

bool Matches(std::string_view head, std::string_view signature)
{
    if (head.size() >= signature.size())
        return head.substr(0, signature.size()) == signature;
    // A head cut short needs 4 matching bytes: "SQLi" is taken for SQLite, "SQL" is not.
    return head.size() >= 4 && signature.substr(0, head.size()) == head;
}

}  // namespace

FileKind FileKindOf(std::string_view head)
{
    for (const Signature& signature : Signatures)
        if (Matches(head, signature.bytes))
            return signature.kind;
    // Comes after the signatures, since gzip's first byte, 0x1F, would already make the file
    // Binary here.
    for (const char c : head.substr(0, FileKindHeadBytes)) {
        // Where char is signed, the bytes of UTF-8 letters would be negative and pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != '\f' && byte != 0x1B)
            return FileKind::Binary;
    }
    return FileKind::Text;
}

std::string FileKindText(FileKind kind)
{
    switch (kind) {
    case FileKind::Text:
        return "a text file";
    case FileKind::Sqlite:
        return "an SQLite database";
    case FileKind::Png:
        return "a PNG picture";
    case FileKind::Jpeg:
        return "a JPEG picture";
    case FileKind::Pdf:
        return "a PDF document";
    case FileKind::Zip:
        return "a ZIP archive";
    case FileKind::Gzip:
        return "a gzip-compressed file";
    case FileKind::Utf16:
        return "a UTF-16 text, where UTF-8 is read";
    case FileKind::Binary:
        return "a binary file";
    }
    return "a binary file";
}
