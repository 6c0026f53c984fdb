/*
 * Keeps a long text as blocks of bytes, next to a table of the offsets at which its lines start.
 * Blocks meet only at line starts, so a line lies in one piece and can be handed out as a view
 * without copying. The table begins with 0 and gains an entry after each line break, so an empty
 * text has one empty line, and a text that ends in a break has an empty last line. Appending
 * touches only the end, while replacing rebuilds the blocks it hits and shifts the numbers of
 * those after them. There is at least one block at all times, which the lookups rely on.
 */
#include "platform/components/LogViewPlainText.h"

#include <algorithm>

LogViewPlainText::LogViewPlainText(size_t blockSize) : blockSize_(std::max<size_t>(blockSize, 1))
{
    // Sets up the first block and line, without which Append would have no last block to write to.
    Clear();
}

LogViewPlainText::Block LogViewPlainText::NewBlock(size_t start, size_t firstLine, size_t capacity) const
{
    Block block;
    // A line longer than the block size still gets a block with room for all of it.
    block.bytes.reserve(std::max(blockSize_, capacity));
    block.start = start;
    block.firstLine = firstLine;
    return block;
}

size_t LogViewPlainText::BlockOfLine(size_t line) const
{
    // Neighbouring lines are mostly asked for in turn, so the last answer is tried first. An edit
    // may have made it stale, so it counts only if the block still exists and its range of lines
    // holds this one.
    if (lastBlock_ < blocks_.size() && blocks_[lastBlock_].firstLine <= line &&
        (lastBlock_ + 1 == blocks_.size() || line < blocks_[lastBlock_ + 1].firstLine))
        return lastBlock_;
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                        [](size_t l, const Block& block) { return l < block.firstLine; });
    lastBlock_ = static_cast<size_t>(after - blocks_.begin()) - 1;
    return lastBlock_;
}

// An offset where two blocks meet belongs to the later one, and the end of the text or beyond
// gives the last block.
size_t LogViewPlainText::BlockOfOffset(size_t offset) const
{
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                        [](size_t o, const Block& block) { return o < block.start; });
    return static_cast<size_t>(after - blocks_.begin()) - 1;
}

// The line must exist. The view points into the block's own bytes, so it must not be used after
// the text changes.
std::string_view LogViewPlainText::Line(size_t line) const
{
    const Block& block = blocks_[BlockOfLine(line)];
    const size_t start = starts_[line] - block.start;
    return std::string_view(block.bytes).substr(start, LineEnd(line) - starts_[line]);
}

size_t LogViewPlainText::LineOf(size_t offset) const
{
    // The last line whose start is at or before the offset.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<size_t>(after - starts_.begin()) - 1;
}

std::string LogViewPlainText::Substring(size_t from, size_t to) const
{
    to = std::min(to, size_);
    std::string result;
    if (from >= to)
        return result;
    result.reserve(to - from);
    for (size_t b = BlockOfOffset(from); b < blocks_.size() && blocks_[b].start < to; ++b) {
        const Block& block = blocks_[b];
        // Each block gives the part of the range it holds. For 90 to 120, with blocks starting at
        // 0 and 100, the first gives its bytes from 90 on and the second its first 20.
        const size_t begin = std::max(from, block.start) - block.start;
        const size_t end = std::min(to, block.start + block.bytes.size()) - block.start;
        result.append(block.bytes, begin, end - begin);
    }
    return result;
}

// Cuts the bytes after each line break, so a piece has at most one break, at its end. A piece
// without one stays open, and the next Append continues the same line.
void LogViewPlainText::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const size_t lineBreak = bytes.find('\n');
        const size_t length = lineBreak == std::string_view::npos ? bytes.size() : lineBreak + 1;
        AppendPiece(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
}

void LogViewPlainText::AppendPiece(std::string_view piece)
{
    Block* last = &blocks_.back();
    const size_t lineStart = starts_.back() - last->start;
    // A block is full when the piece would outgrow the memory it has reserved. If the block holds
    // nothing but the open line, moving that line would gain nothing, so the block grows instead.
    if (last->bytes.size() + piece.size() > last->bytes.capacity() && lineStart > 0) {
        // The block is full: the last line moves to a new one, so that it stays whole.
        Block next = NewBlock(starts_.back(), starts_.size() - 1, last->bytes.size() - lineStart + piece.size());
        next.bytes.append(last->bytes, lineStart, std::string::npos);
        last->bytes.resize(lineStart);
        blocks_.push_back(std::move(next));
        last = &blocks_.back();
    }
    last->bytes.append(piece);
    size_ += piece.size();
    if (piece.back() == '\n')
        starts_.push_back(size_);
}

void LogViewPlainText::Replace(size_t from, size_t to, std::string_view bytes)
{
    to = std::min(to, size_);
    from = std::min(from, to);
    // The blocks that hold [from, to) are joined, edited and cut into blocks again; they
    // hold whole lines, so the lines before and after them stay as they are.
    const size_t firstBlock = BlockOfOffset(from);
    // When the range ends just where a block starts, that block is included. This matters when the
    // line break before it is deleted, because its first line then joins the line before.
    const size_t lastBlock = BlockOfOffset(to);
    const size_t start = blocks_[firstBlock].start;
    const size_t firstLine = blocks_[firstBlock].firstLine;
    const bool reachesEnd = lastBlock + 1 == blocks_.size();
    // One past the last old line in the joined blocks; together with firstLine it bounds the table
    // entries to be replaced.
    const size_t endLine = reachesEnd ? starts_.size() : blocks_[lastBlock + 1].firstLine;

    std::string joined;
    for (size_t b = firstBlock; b <= lastBlock; ++b)
        joined += blocks_[b].bytes;
    const size_t oldSize = joined.size();
    joined.replace(from - start, to - from, bytes);

    std::vector<Block> rebuilt;
    std::vector<size_t> lineStarts;
    size_t offset = start;
    Block block = NewBlock(start, firstLine, 0);
    for (std::string_view rest = joined; !rest.empty();) {
        const size_t lineBreak = rest.find('\n');
        const size_t length = lineBreak == std::string_view::npos ? rest.size() : lineBreak + 1;
        // Blocks are cut between lines only. A line above the block size gets a block of its own,
        // since an empty block takes a line of any length.
        if (!block.bytes.empty() && block.bytes.size() + length > blockSize_) {
            // Worked out before the move below, which takes the bytes out of the block.
            const size_t next = block.start + block.bytes.size();
            rebuilt.push_back(std::move(block));
            block = NewBlock(next, firstLine + lineStarts.size(), length);
        }
        lineStarts.push_back(offset);
        block.bytes.append(rest.substr(0, length));
        offset += length;
        rest.remove_prefix(length);
    }
    // The text's last line: the one after a final "\n", or an empty text's only line.
    if (reachesEnd && (joined.empty() || joined.back() == '\n'))
        lineStarts.push_back(offset);
    // If nothing is left, the empty block is dropped, except at the start of the text, where a
    // block must remain.
    if (!block.bytes.empty() || firstBlock == 0)
        rebuilt.push_back(std::move(block));

    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(joined.size()) - static_cast<std::ptrdiff_t>(oldSize);
    // Signed, as an edit may also remove lines: 12 new lines in place of 10 give 2, and 7 give -3.
    const std::ptrdiff_t lineShift =
        static_cast<std::ptrdiff_t>(lineStarts.size()) - static_cast<std::ptrdiff_t>(endLine - firstLine);
    // The entries behind the edit are shifted before the erase, while endLine is still a valid
    // index into the table.
    for (auto it = starts_.begin() + static_cast<std::ptrdiff_t>(endLine); it != starts_.end(); ++it)
        *it = static_cast<size_t>(static_cast<std::ptrdiff_t>(*it) + shift);
    const auto at = starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(firstLine),
                                  starts_.begin() + static_cast<std::ptrdiff_t>(endLine));
    starts_.insert(at, lineStarts.begin(), lineStarts.end());

    // Later blocks keep their bytes; only their offsets and line numbers move. This too comes
    // before the erase, while lastBlock still counts in the old list.
    for (size_t b = lastBlock + 1; b < blocks_.size(); ++b) {
        blocks_[b].start = static_cast<size_t>(static_cast<std::ptrdiff_t>(blocks_[b].start) + shift);
        blocks_[b].firstLine = static_cast<size_t>(static_cast<std::ptrdiff_t>(blocks_[b].firstLine) + lineShift);
    }
    const auto firstErased = blocks_.begin() + static_cast<std::ptrdiff_t>(firstBlock);
    const auto position = blocks_.erase(firstErased, blocks_.begin() + static_cast<std::ptrdiff_t>(lastBlock + 1));
    blocks_.insert(position, std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
    size_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(size_) + shift);
}

// The text must not be a view into this object, because Clear frees the blocks before Append reads
// it.
void LogViewPlainText::Assign(std::string_view text)
{
    Clear();
    Append(text);
}

void LogViewPlainText::Clear()
{
    // Swapping with a new vector gives the memory back, whereas clearing the old one would keep
    // its capacity.
    std::vector<Block>().swap(blocks_);
    blocks_.push_back(NewBlock(0, 0, 0));
    std::deque<size_t>{0}.swap(starts_);
    size_ = 0;
}
