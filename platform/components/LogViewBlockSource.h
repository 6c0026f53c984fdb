#pragma once
// Lines the log shows without holding their text: whoever owns the data numbers its blocks
// of lines, and the log asks for a block's text only when it paints, measures, copies or
// searches it. The log knows nothing of what the lines mean.
#include <cstddef>
#include <string>

class LogViewBlockSource {
public:
    virtual ~LogViewBlockSource() = default;

    // Appends the lines of block `block` to `out`, each followed by "\n". A block gives the
    // same text for as long as a log holds it.
    virtual void AppendBlockText(size_t block, std::string& out) const = 0;
    // Every line of every block is printable ASCII of at most this many characters, so the
    // log knows how many rows a block takes without reading it.
    virtual size_t MaxLineLength() const = 0;
};
