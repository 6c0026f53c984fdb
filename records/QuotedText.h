#pragma once
// A piece of a file quoted in an error message: whatever the file holds, the message stays
// one short line of printable text.
#include <string>
#include <string_view>

// 'text' with at most 40 bytes of it, anything but printable ASCII as \xNN, "..." when cut.
std::string QuotedText(std::string_view text);
