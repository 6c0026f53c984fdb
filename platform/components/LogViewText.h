#pragma once
// The log's text: plain text where the user or the program wrote it, and runs of blocks
// whose lines a LogViewBlockSource renders on demand. A block costs one offset however
// many lines it has; its text becomes plain only when an edit reaches into it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/LogViewBlockSource.h"
#include "platform/components/LogViewPlainText.h"

class LogViewText {
public:
    static constexpr size_t DefaultBlockSize = LogViewPlainText::DefaultBlockSize;
    // `blockSize` is that of the plain text's storage.
    explicit LogViewText(size_t blockSize = DefaultBlockSize);
    ~LogViewText();
    LogViewText(const LogViewText&) = delete;
    LogViewText& operator=(const LogViewText&) = delete;

    size_t Size() const { return size_; }
    // Never 0: an empty text is one empty line, and a text ending in "\n" ends with an empty line.
    size_t LineCount() const { return lineCount_; }
    size_t LineStart(size_t line) const;
    // Where the line ends: the offset of its "\n", or the end of the text for the last line.
    size_t LineEnd(size_t line) const;
    // Valid until the text changes or the lines of a few other blocks have been read.
    std::string_view Line(size_t line) const;
    // The line that holds `offset`; an offset at a line's "\n" belongs to that line.
    size_t LineOf(size_t offset) const;
    // True while the text is empty or ends with "\n".
    bool AtLineStart() const;

    // The bytes [from, to), and the whole text.
    std::string Substring(size_t from, size_t to) const;
    std::string ToString() const { return Substring(0, size_); }

    void Append(std::string_view bytes);
    // Appends the lines of `source`'s block `block`, each with its "\n", as a reference to
    // the block. Only at a line start; elsewhere the block's text is appended as plain text.
    void AppendBlock(const LogViewBlockSource& source, size_t block);
    // Replaces the bytes [from, to) with `bytes`; the lines after the edit move along.
    void Replace(size_t from, size_t to, std::string_view bytes);
    void Assign(std::string_view text);
    // Empties the text and gives its memory back.
    void Clear();

    // Where the lines from `line` on come from blocks of one source: up to `end`, each line
    // printable ASCII of at most `maxLength` characters. `end` is `line` otherwise.
    struct BoundedLines {
        size_t end;
        size_t maxLength;
    };
    BoundedLines BoundedLinesFrom(size_t line) const;

private:
    // Consecutive blocks of one source that all have the same number of lines.
    struct Run {
        const LogViewBlockSource* source = nullptr;
        size_t firstBlock = 0;
        size_t linesPerBlock = 0;
        std::vector<uint64_t> ends;  // where each block ends, from the run's start

        uint64_t BlockStart(size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
        size_t BlockAt(size_t offset) const;  // the block that holds the run's offset
    };
    // Every segment but the last ends with "\n"; the last is always plain text, maybe empty.
    struct Segment {
        size_t start = 0;      // offset of its first byte in the text
        size_t firstLine = 0;  // the line that starts there
        std::unique_ptr<LogViewPlainText> plain;  // null for a run
        Run run;

        size_t Size() const { return plain ? plain->Size() : static_cast<size_t>(run.ends.back()); }
        size_t Lines(bool last) const;
    };
    // A block's text and where its lines start; the last entry is the text's size.
    struct Rendered {
        const LogViewBlockSource* source = nullptr;
        size_t block = 0;
        std::string text;
        std::vector<uint32_t> lineStarts;
    };

    const Rendered& Render(const Run& run, size_t i) const;
    const Rendered& RenderBlock(const LogViewBlockSource& source, size_t block) const;
    size_t SegmentOfOffset(size_t offset) const;
    size_t SegmentOfLine(size_t line) const;
    Segment PlainSegment(std::string_view text) const;
    // Makes the block that holds `offset`, if any, plain text of its own.
    void MakePlainAt(size_t offset);
    // Joins plain neighbours of segment `index` that are small enough to copy; returns its new index.
    size_t JoinPlainNeighbours(size_t index);
    void Renumber(size_t from);

    size_t blockSize_;
    std::vector<Segment> segments_;
    size_t size_ = 0;
    size_t lineCount_ = 1;

    static constexpr size_t CachedBlocks = 8;
    mutable std::array<Rendered, CachedBlocks> rendered_;
    mutable size_t nextRendered_ = 0;
};
