/*
 * Keeps the log as a list of segments, each either stored text or a run of blocks that a source
 * renders again when their text is needed. Lookups find the segment by binary search over its
 * start or first line, then the block within a run, and render that block through a small
 * round-robin cache. Appending touches only the end of the list, while Replace first turns the
 * blocks at both ends of the edit into plain text. Whatever changes the list has to call Renumber
 * before the next lookup. Runs keep a bare pointer to their source, so it must outlive them.
 */
#include "platform/components/LogViewText.h"

#include <cstring>

#include <algorithm>

namespace {

// Plain neighbours are joined after an edit only while the copy stays this small.
constexpr size_t JoinLimit = 64 * 1024;

}  // namespace

// An offset at a block's end belongs to the next block: with ends {10, 25}, offset 9 is in block 0
// and offset 10 in block 1. From the last end on, the result is ends.size().
size_t LogViewText::Run::BlockAt(size_t offset) const
{
    return static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
}

size_t LogViewText::Segment::Lines(bool last) const
{
    if (!plain)
        return run.ends.size() * run.linesPerBlock;
    // Plain text ending in "\n" counts an empty line after it, which is really the first line of
    // the next segment: "a\nb\n" reports 3 lines but adds 2 unless it is the last segment.
    return plain->LineCount() - (last ? 0 : 1);
}

LogViewText::LogViewText(size_t blockSize) : blockSize_(blockSize)
{
    // Creates the one empty plain segment that back() and the segment searches depend on.
    Clear();
}

LogViewText::~LogViewText() = default;

// The cache key is the source's address and the block number, so a block must keep giving the same
// text while it is referenced. The returned reference lasts until its slot is reused, at the
// eighth newly rendered block after this one.
const LogViewText::Rendered& LogViewText::RenderBlock(const LogViewBlockSource& source, size_t block) const
{
    for (const Rendered& r : rendered_)
        if (r.source == &source && r.block == block)
            return r;
    Rendered& r = rendered_[nextRendered_];
    nextRendered_ = (nextRendered_ + 1) % CachedBlocks;
    r.source = &source;
    r.block = block;
    r.text.clear();
    source.AppendBlockText(block, r.text);
    r.lineStarts.clear();
    r.lineStarts.push_back(0);
    // From line break to line break: every block appended is read here once.
    const char* const begin = r.text.data();
    const char* const end = begin + r.text.size();
    for (const char* at = begin; at != end;) {
        const auto* lineBreak = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!lineBreak)
            break;
        at = lineBreak + 1;
        r.lineStarts.push_back(static_cast<uint32_t>(at - begin));
    }
    // Closes the list with the text's size, so that entry row + 1 exists for every row. "ab\ncd\n"
    // gives {0, 3, 6}, where the loop has already added the 6; only text without a final "\n"
    // still needs it.
    if (r.lineStarts.back() != r.text.size())
        r.lineStarts.push_back(static_cast<uint32_t>(r.text.size()));
    return r;
}

const LogViewText::Rendered& LogViewText::Render(const Run& run, size_t i) const
{
    return RenderBlock(*run.source, run.firstBlock + i);
}

// An offset on a boundary goes to the later segment, so Size() lands in the last, plain one and
// never in a run. The first segment starts at 0, so there is always one before `after`.
size_t LogViewText::SegmentOfOffset(size_t offset) const
{
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), offset,
                                        [](size_t o, const Segment& s) { return o < s.start; });
    return static_cast<size_t>(after - segments_.begin()) - 1;
}

size_t LogViewText::SegmentOfLine(size_t line) const
{
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), line,
                                        [](size_t l, const Segment& s) { return l < s.firstLine; });
    return static_cast<size_t>(after - segments_.begin()) - 1;
}

size_t LogViewText::LineStart(size_t line) const
{
    const Segment& s = segments_[SegmentOfLine(line)];
    const size_t local = line - s.firstLine;
    if (s.plain)
        return s.start + s.plain->LineStart(local);
    const size_t block = local / s.run.linesPerBlock;
    const size_t row = local % s.run.linesPerBlock;
    // A block's first line is known from `ends` alone; only the other rows need the block
    // rendered.
    const size_t inBlock = row == 0 ? 0 : Render(s.run, block).lineStarts[row];
    return s.start + static_cast<size_t>(s.run.BlockStart(block)) + inBlock;
}

size_t LogViewText::LineEnd(size_t line) const
{
    return line + 1 < lineCount_ ? LineStart(line + 1) - 1 : size_;
}

std::string_view LogViewText::Line(size_t line) const
{
    const Segment& s = segments_[SegmentOfLine(line)];
    const size_t local = line - s.firstLine;
    if (s.plain)
        return s.plain->Line(local);
    const Rendered& r = Render(s.run, local / s.run.linesPerBlock);
    const size_t row = local % s.run.linesPerBlock;
    // The - 1 leaves out the "\n", which each line of a run has.
    return std::string_view(r.text).substr(r.lineStarts[row], r.lineStarts[row + 1] - r.lineStarts[row] - 1);
}

size_t LogViewText::LineOf(size_t offset) const
{
    offset = std::min(offset, size_);
    const Segment& s = segments_[SegmentOfOffset(offset)];
    const size_t local = offset - s.start;
    if (s.plain)
        return s.firstLine + s.plain->LineOf(local);
    const size_t block = s.run.BlockAt(local);
    const Rendered& r = Render(s.run, block);
    const size_t inBlock = local - static_cast<size_t>(s.run.BlockStart(block));
    // The closing entry is no line start, so it is left out. With {0, 3, 6}, offset 2, the first
    // "\n", gives row 0 and offset 3 gives row 1.
    const auto after = std::upper_bound(r.lineStarts.begin(), r.lineStarts.end() - 1, inBlock);
    const size_t row = static_cast<size_t>(after - r.lineStarts.begin()) - 1;
    return s.firstLine + block * s.run.linesPerBlock + row;
}

bool LogViewText::AtLineStart() const
{
    const LogViewPlainText& last = *segments_.back().plain;
    // An empty last segment follows a "\n" or nothing.
    return last.Size() == 0 || last.AtLineStart();
}

std::string LogViewText::Substring(size_t from, size_t to) const
{
    to = std::min(to, size_);
    std::string result;
    if (from >= to)
        return result;
    result.reserve(to - from);
    std::string scratch;
    for (size_t i = SegmentOfOffset(from); i < segments_.size() && segments_[i].start < to; ++i) {
        const Segment& s = segments_[i];
        const size_t begin = std::max(from, s.start) - s.start;
        const size_t end = std::min(to, s.start + s.Size()) - s.start;
        if (s.plain) {
            result += s.plain->Substring(begin, end);
            continue;
        }
        // Blocks come straight from the source and not through the cache, so copying a long
        // stretch leaves the cached blocks, and views into them, in place.
        for (size_t block = s.run.BlockAt(begin); block < s.run.ends.size(); ++block) {
            const size_t blockStart = static_cast<size_t>(s.run.BlockStart(block));
            const size_t blockEnd = static_cast<size_t>(s.run.ends[block]);
            if (blockStart >= end)
                break;
            if (begin <= blockStart && blockEnd <= end) {
                // Whole blocks are written straight into the result.
                s.run.source->AppendBlockText(s.run.firstBlock + block, result);
                continue;
            }
            scratch.clear();
            s.run.source->AppendBlockText(s.run.firstBlock + block, scratch);
            const size_t a = std::max(begin, blockStart) - blockStart;
            const size_t b = std::min(end, blockEnd) - blockStart;
            result.append(scratch, a, b - a);
        }
    }
    return result;
}

void LogViewText::Append(std::string_view bytes)
{
    Segment& last = segments_.back();
    last.plain->Append(bytes);
    // Only the last segment grows and its own start stays put, so the totals can be updated
    // without Renumber.
    size_ = last.start + last.plain->Size();
    lineCount_ = last.firstLine + last.plain->LineCount();
}

void LogViewText::AppendBlock(const LogViewBlockSource& source, size_t block)
{
    const Rendered& r = RenderBlock(source, block);
    if (r.text.empty())
        return;
    // A run can begin only at a line start, and its line count holds only if its last line is
    // closed by "\n". Any other block is stored as plain text.
    if (!AtLineStart() || r.text.back() != '\n') {
        const std::string text = r.text;  // Append may render other blocks
        Append(text);
        return;
    }
    const size_t lines = r.lineStarts.size() - 1;
    const uint64_t size = r.text.size();
    if (segments_.back().plain->Size() != 0) {
        // The plain text before the block ends with "\n": it keeps its lines.
        Segment empty = PlainSegment({});
        segments_.push_back(std::move(empty));
    }
    // Taken after the push_back above, which may move the segments to new memory.
    Segment* previous = segments_.size() > 1 ? &segments_[segments_.size() - 2] : nullptr;
    // A run grows only by the block that follows its last one: starting at block 4 with 3 blocks,
    // it takes block 7. A different line count starts a new run, since lines are found by
    // division.
    const bool extends = previous && !previous->plain && previous->run.source == &source &&
                         previous->run.linesPerBlock == lines &&
                         previous->run.firstBlock + previous->run.ends.size() == block;
    if (extends) {
        previous->run.ends.push_back(previous->run.ends.back() + size);
    } else {
        Segment run;
        run.run.source = &source;
        run.run.firstBlock = block;
        run.run.linesPerBlock = lines;
        run.run.ends.push_back(size);
        segments_.insert(segments_.end() - 1, std::move(run));
    }
    // The run is now second to last. The empty plain segment behind it gets its new start here
    // too.
    Renumber(segments_.size() - 2);
}

LogViewText::Segment LogViewText::PlainSegment(std::string_view text) const
{
    Segment segment;
    segment.plain = std::make_unique<LogViewPlainText>(blockSize_);
    segment.plain->Append(text);
    return segment;
}

// Splits a run into up to three segments: the blocks before, the block itself as plain text, and
// the blocks after. Neither outer part is rendered. The text and its numbering stay the same, but
// segment indexes and references may not.
void LogViewText::MakePlainAt(size_t offset)
{
    const size_t index = SegmentOfOffset(offset);
    if (segments_[index].plain)
        return;
    Run run = std::move(segments_[index].run);
    const size_t block = run.BlockAt(offset - segments_[index].start);
    const uint64_t blockStart = run.BlockStart(block);
    const uint64_t blockEnd = run.ends[block];

    std::vector<Segment> pieces;
    if (block > 0) {
        Segment before;
        before.run.source = run.source;
        before.run.firstBlock = run.firstBlock;
        before.run.linesPerBlock = run.linesPerBlock;
        before.run.ends.assign(run.ends.begin(), run.ends.begin() + static_cast<std::ptrdiff_t>(block));
        pieces.push_back(std::move(before));
    }
    pieces.push_back(PlainSegment(Render(run, block).text));
    if (block + 1 < run.ends.size()) {
        Segment after;
        after.run.source = run.source;
        after.run.firstBlock = run.firstBlock + block + 1;
        after.run.linesPerBlock = run.linesPerBlock;
        after.run.ends.reserve(run.ends.size() - block - 1);
        // Ends count from the run's own start: splitting {10, 25, 40} at block 1 leaves {10}
        // before it and {15} after it.
        for (size_t i = block + 1; i < run.ends.size(); ++i)
            after.run.ends.push_back(run.ends[i] - blockEnd);
        pieces.push_back(std::move(after));
    }
    (void)blockStart;
    const auto at = segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
    segments_.insert(at, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    // Replace looks up offsets again right after this, so the starts must be right by then.
    Renumber(index);
}

// Takes in the next segment first, then adds the result to the previous one. Only the second of
// each pair is copied, so only its size is checked against the limit. The starts are stale
// afterwards until the caller renumbers.
size_t LogViewText::JoinPlainNeighbours(size_t index)
{
    const auto joinable = [this](size_t first) {
        return first + 1 < segments_.size() && segments_[first].plain && segments_[first + 1].plain &&
               segments_[first + 1].plain->Size() <= JoinLimit;
    };
    if (joinable(index)) {
        segments_[index].plain->Append(segments_[index + 1].plain->ToString());
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index + 1));
    }
    if (index > 0 && joinable(index - 1)) {
        segments_[index - 1].plain->Append(segments_[index].plain->ToString());
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
        --index;
    }
    return index;
}

void LogViewText::Replace(size_t from, size_t to, std::string_view bytes)
{
    to = std::min(to, size_);
    from = std::min(from, to);
    // Only the blocks the edit starts and ends in become plain text; the blocks between
    // them go without ever being rendered.
    MakePlainAt(from);
    MakePlainAt(to);
    // Looked up only after both splits, since each can insert segments.
    const size_t first = SegmentOfOffset(from);
    const size_t last = SegmentOfOffset(to);
    Segment& head = segments_[first];
    // An offset on a boundary belongs to the later segment, so here `to` lies before the segment's
    // end, or this is the last segment. Either way a final "\n" that the segment needs is not
    // removed.
    if (first == last) {
        head.plain->Replace(from - head.start, to - head.start, bytes);
    } else {
        const Segment& tail = segments_[last];
        std::string joined(bytes);
        // The rest of the tail moves into the head, so a line cut at both ends becomes one line.
        // It also brings the "\n" that must end the head if more segments follow.
        joined += tail.plain->Substring(to - tail.start, tail.plain->Size());
        head.plain->Replace(from - head.start, head.plain->Size(), joined);
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                        segments_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    }
    size_t index = first;
    if (segments_[index].plain->Size() == 0 && index + 1 < segments_.size())
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
    else
        index = JoinPlainNeighbours(index);
    Renumber(std::min(index, segments_.size() - 1));
}

// `text` must not be a view into this text, because Clear frees the storage before the bytes are
// appended.
void LogViewText::Assign(std::string_view text)
{
    Clear();
    Append(text);
}

void LogViewText::Clear()
{
    segments_.clear();
    segments_.push_back(PlainSegment({}));
    segments_.shrink_to_fit();
    // The blocks' owner may number its blocks anew once the text is cleared.
    for (Rendered& r : rendered_)
        r = Rendered();
    size_ = 0;
    lineCount_ = 1;
}

// Recounts starts and first lines from segment `from` on, trusting those before it, and then the
// totals.
void LogViewText::Renumber(size_t from)
{
    for (size_t i = from; i < segments_.size(); ++i) {
        Segment& s = segments_[i];
        if (i == 0) {
            s.start = 0;
            s.firstLine = 0;
        } else {
            const Segment& previous = segments_[i - 1];
            s.start = previous.start + previous.Size();
            // A segment with another after it never counts the empty line behind its final "\n";
            // only the last one does, below.
            s.firstLine = previous.firstLine + previous.Lines(false);
        }
    }
    const Segment& last = segments_.back();
    size_ = last.start + last.Size();
    lineCount_ = last.firstLine + last.Lines(true);
}

LogViewText::BoundedLines LogViewText::BoundedLinesFrom(size_t line) const
{
    const Segment& s = segments_[SegmentOfLine(line)];
    if (s.plain)
        return {line, 0};
    // The end is the first line after the whole run, even when `line` is in its middle; no block
    // is rendered to find it.
    return {s.firstLine + s.Lines(false), s.run.source->MaxLineLength()};
}
