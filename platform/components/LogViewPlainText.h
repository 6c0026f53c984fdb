#pragma once
// Plain text of the log: UTF-8 lines with "\n" between them, kept in blocks of a fixed size that
// each hold whole lines, and the offset where each line starts. A line costs its bytes
// plus one offset. The text grows block by block, never by copying what it holds, so
// appending stays even however long the log gets.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class LogViewPlainText {
public:
    static constexpr size_t DefaultBlockSize = 256 * 1024;
    explicit LogViewPlainText(size_t blockSize = DefaultBlockSize);

    size_t Size() const { return size_; }
    // Never 0: an empty text is one empty line, and a text ending in "\n" ends with an empty line.
    size_t LineCount() const { return starts_.size(); }
    size_t LineStart(size_t line) const { return starts_[line]; }
    // Where the line ends: the offset of its "\n", or the end of the text for the last line.
    size_t LineEnd(size_t line) const { return line + 1 < starts_.size() ? starts_[line + 1] - 1 : size_; }
    std::string_view Line(size_t line) const;
    // The line that holds `offset`; an offset at a line's "\n" belongs to that line.
    size_t LineOf(size_t offset) const;
    // True while the text is empty or ends with "\n".
    bool AtLineStart() const { return starts_.back() == size_; }

    // The bytes [from, to), and the whole text.
    std::string Substring(size_t from, size_t to) const;
    std::string ToString() const { return Substring(0, size_); }

    void Append(std::string_view bytes);
    // Replaces the bytes [from, to) with `bytes`; the lines after the edit move along.
    void Replace(size_t from, size_t to, std::string_view bytes);
    void Assign(std::string_view text);
    // Empties the text and gives its memory back.
    void Clear();

private:
    // Whole lines, each with its "\n" except the text's last line; the blocks follow each
    // other without gaps. Only the last block may be empty, and only when the text is.
    struct Block {
        std::string bytes;
        size_t start = 0;      // offset of bytes[0] in the text
        size_t firstLine = 0;  // the line that starts at bytes[0]
    };

    size_t BlockOfLine(size_t line) const;
    size_t BlockOfOffset(size_t offset) const;
    void AppendPiece(std::string_view piece);  // to the last line; ends with "\n" or holds none
    Block NewBlock(size_t start, size_t firstLine, size_t capacity) const;

    size_t blockSize_;
    std::vector<Block> blocks_;
    // The block of the line asked for last: lines are mostly asked for in order.
    mutable size_t lastBlock_ = 0;
    std::deque<size_t> starts_;
    size_t size_ = 0;
};
