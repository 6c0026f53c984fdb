#pragma once
// What a file is, told by its first bytes: a file given where a CSV is expected is named
// for what it is (an archive, a picture) instead of having its bytes quoted back.
#include <string>
#include <string_view>

enum class FileKind { Text, Sqlite, Png, Jpeg, Pdf, Zip, Gzip, Utf16, Binary };

// The bytes to look at: the longest signature, and enough to tell text from binary.
constexpr size_t FileKindHeadBytes = 64;

// Text unless a known signature or a control character other than tab, CR, LF, FF or ESC
// shows in `head` (the file's first bytes, at most FileKindHeadBytes of them looked at). A
// head of 4 bytes or more that ends before a signature does is taken for it when it matches
// as far as it goes: a reader that fails on the first line end may not have seen more.
FileKind FileKindOf(std::string_view head);

// "an SQLite database", "a PNG picture", ..., "a binary file"; "a text file" for Text.
std::string FileKindText(FileKind kind);
