// The log's text store: lines and offsets, appends in pieces, blocks from a source, and
// edits anywhere, held to a plain string with block sizes small enough that lines fill
// and leave many blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/components/LogViewText.h"

namespace {

// Blocks of three lines that say which block they are, of varying length, the last empty.
class NumberedBlocks : public LogViewBlockSource {
public:
    // Adds to `out` without clearing it, so blocks can follow one another. Block 9 gives "block
    // 9", then 9 % 7 = 2 x's, then an empty line; for block 7 the middle line is empty too. The
    // text ends in a break, so whatever follows starts a new line.
    void AppendBlockText(size_t block, std::string& out) const override
    {
        out += "block " + std::to_string(block) + "\n" + std::string(block % 7, 'x') + "\n\n";
    }
    // A bound, not the longest line found: "block " takes 6 characters, which leaves room for a
    // number of 14 digits, and the x's are 6 at most.
    size_t MaxLineLength() const override { return 20; }
    // Gives the plain-string model the same bytes that the store gets from the source.
    std::string Text(size_t block) const
    {
        std::string text;
        AppendBlockText(block, text);
        return text;
    }
};

// Lines of `text` split at "\n", as the store must see them.
std::vector<std::string> SplitLines(const std::string& text)
{
    // Begins with one empty line, so "" is one line and "a\n" is two, "a" and "".
    std::vector<std::string> lines{""};
    for (const char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Every line, every line's start and end, and the line of every offset, against `model`.
void ExpectMatches(const LogViewText& store, const std::string& model)
{
    // A failed ASSERT leaves only this function, and the calling test goes on. The line counts
    // must agree before the loop asks the store for lines by the model's numbers.
    ASSERT_EQ(store.ToString(), model);
    ASSERT_EQ(store.Size(), model.size());
    const std::vector<std::string> lines = SplitLines(model);
    ASSERT_EQ(store.LineCount(), lines.size());
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(store.Line(i), lines[i]);
        EXPECT_EQ(store.LineStart(i), start);
        EXPECT_EQ(store.LineEnd(i), start + lines[i].size());
        for (size_t offset = start; offset <= start + lines[i].size(); ++offset)
            EXPECT_EQ(store.LineOf(offset), i);
        // One more than the line's length, to step over the break.
        start += lines[i].size() + 1;
    }
    EXPECT_EQ(store.AtLineStart(), model.empty() || model.back() == '\n');
}

TEST(LogViewTextTest, EmptyTextIsOneEmptyLine)
{
    LogViewText store;
    ExpectMatches(store, "");
    // Two lines are put in first, so that Clear has lines and offsets to forget.
    store.Append("a\nb");
    store.Clear();
    ExpectMatches(store, "");
}

TEST(LogViewTextTest, AppendsInPiecesMakeTheSameLines)
{
    struct Row {
        const char* name;
        std::vector<std::string> pieces;
    };
    const std::vector<Row> table{
        {"one line with its break", {"abc", "\n"}},
        {"break first", {"\n", "abc"}},
        {"empty lines", {"\n", "\n", "\n"}},
        {"several lines in one piece", {"a\nbb\n\nccc"}},
        {"a line grown piece by piece", {"a", "b", "c", "\nd"}},
        {"UTF-8 kept as given", {"Gr\xC3\xB6\xC3\x9F" "e\n", "\xF0\x9F\x98\x80\n"}},
    };
    // Each row runs with every block size, as the size must not show in the result.
    for (const size_t blockSize : {size_t{1}, size_t{4}, LogViewText::DefaultBlockSize}) {
        for (const Row& row : table) {
            SCOPED_TRACE(std::string(row.name) + ", block size " + std::to_string(blockSize));
            LogViewText store(blockSize);
            std::string model;
            for (const std::string& piece : row.pieces) {
                store.Append(piece);
                model += piece;
            }
            ExpectMatches(store, model);
        }
    }
}

TEST(LogViewTextTest, SubstringsCrossLinesAndBlocks)
{
    LogViewText store(5);
    const std::string model = "first\nsecond line\n\nthird\nlast";
    store.Append(model);
    // Every range of the 29 bytes, 465 in all, with the empty ones, among them the one at the very
    // end, where `substr` still accepts a position equal to the size.
    for (size_t from = 0; from <= model.size(); ++from)
        for (size_t to = from; to <= model.size(); ++to)
            ASSERT_EQ(store.Substring(from, to), model.substr(from, to - from)) << from << ".." << to;
}

TEST(LogViewTextTest, EditsAnywhereKeepLinesAndOffsets)
{
    struct Row {
        const char* name;
        std::string before;
        // Byte offsets with `to` excluded; equal values insert. Replacing 2 to 6 in
        // "abc\ndef\nghi" by "1\n2\n3" takes out "c\nde" and leaves the lines "ab1", "2", "3f" and
        // "ghi".
        size_t from, to;
        std::string bytes;
    };
    const std::vector<Row> table{
        {"insert in a line", "abc\ndef", 1, 1, "XY"},
        {"insert a break", "abc\ndef", 2, 2, "\n"},
        {"delete a break joins lines", "abc\ndef\n", 3, 4, ""},
        {"delete across lines", "abc\ndef\nghi", 1, 9, ""},
        {"replace across lines with lines", "abc\ndef\nghi", 2, 6, "1\n2\n3"},
        {"delete everything", "abc\ndef\n", 0, 8, ""},
        {"insert into an empty text", "", 0, 0, "x\ny"},
        {"append at the end", "abc\n", 4, 4, "tail"},
        {"delete the final break", "abc\n", 3, 4, ""},
    };
    for (const size_t blockSize : {size_t{1}, size_t{3}, size_t{8}, LogViewText::DefaultBlockSize}) {
        for (const Row& row : table) {
            SCOPED_TRACE(std::string(row.name) + ", block size " + std::to_string(blockSize));
            LogViewText store(blockSize);
            store.Append(row.before);
            store.Replace(row.from, row.to, row.bytes);
            std::string model = row.before;
            // `std::string::replace` takes a position and a count, where the store takes two
            // offsets.
            model.replace(row.from, row.to - row.from, row.bytes);
            ExpectMatches(store, model);
            // Appending after an edit goes on from the edited end.
            store.Append("+\n");
            ExpectMatches(store, model + "+\n");
        }
    }
}

TEST(LogViewTextTest, LongMixedSequenceOfAppendsAndEditsMatchesAPlainString)
{
    const std::vector<std::string> pieces{"", "a", "\n", "xyz", "line\n", "\n\n", "two\nlines", "long line no break"};
    for (const size_t blockSize : {size_t{2}, size_t{16}, size_t{64}}) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        // A fixed seed gives the same sequence on each run, so the step number in a failure leads
        // back to the same edit.
        std::mt19937 random(static_cast<unsigned>(blockSize));
        LogViewText store(blockSize);
        std::string model;
        for (int step = 0; step < 400; ++step) {
            const std::string& piece = pieces[random() % pieces.size()];
            if (random() % 3 == 0) {
                store.Append(piece);
                model += piece;
            } else {
                // One more than the size, so that an edit can also fall behind the last byte.
                const size_t a = model.empty() ? 0 : random() % (model.size() + 1);
                const size_t b = model.empty() ? 0 : random() % (model.size() + 1);
                const size_t from = std::min(a, b);
                const size_t to = random() % 2 ? std::max(a, b) : from;  // inserts as often as replaces
                store.Replace(from, to, piece);
                model.replace(from, to - from, piece);
            }
            // Compared after each step to catch the first edit that goes wrong; the slower walk
            // over every line and offset waits until the end.
            ASSERT_EQ(store.ToString(), model) << "step " << step;
        }
        ExpectMatches(store, model);
    }
}

TEST(LogViewTextTest, BlocksAmongPlainTextAndEditsReachingIntoThemMatchAPlainString)
{
    // Declared before the loop, so it outlives every store that takes blocks from it.
    const NumberedBlocks source;
    const std::vector<std::string> pieces{"", "a", "\n", "xyz", "line\n", "\n\n", "two\nlines"};
    for (const size_t blockSize : {size_t{4}, size_t{64}}) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        std::mt19937 random(static_cast<unsigned>(blockSize));
        LogViewText store(blockSize);
        std::string model;
        size_t nextBlock = 0;
        for (int step = 0; step < 600; ++step) {
            // 0 to 2 append a block, 3 appends plain text, 4 inserts and 5 replaces a range, which
            // may cut through blocks or swallow several.
            const unsigned kind = random() % 6;
            if (kind < 3) {
                // Mostly the next block, so that runs grow; now and then a jump starts a new run.
                const size_t block = random() % 8 == 0 ? nextBlock + 5 : nextBlock;
                // After a jump the count goes on from there: with 4 next, a jump appends block 9
                // and then 10 is due. Numbers only rise, so no block comes twice.
                nextBlock = block + 1;
                store.AppendBlock(source, block);
                model += source.Text(block);
            } else if (kind == 3) {
                const std::string& piece = pieces[random() % pieces.size()];
                store.Append(piece);
                model += piece;
            } else {
                const std::string& piece = pieces[random() % pieces.size()];
                // An empty text gives a modulus of 1 and so offset 0.
                const size_t a = random() % (model.size() + 1);
                const size_t b = kind == 4 ? a : random() % (model.size() + 1);
                store.Replace(std::min(a, b), std::max(a, b), piece);
                model.replace(std::min(a, b), std::max(a, b) - std::min(a, b), piece);
            }
            ASSERT_EQ(store.ToString(), model) << "step " << step;
            if (step % 100 == 0)
                ExpectMatches(store, model);
        }
        ExpectMatches(store, model);
        // Ranges of 211 bytes overlap, as each starts 37 further on. The last ones reach past the
        // end, where the store must cut them off as `substr` does.
        for (size_t from = 0; from < model.size(); from += 37)
            ASSERT_EQ(store.Substring(from, from + 211), model.substr(from, 211));
    }
}

TEST(LogViewTextTest, RunsOfBlocksTellHowLongTheirLinesAre)
{
    const NumberedBlocks source;
    LogViewText store;
    store.Append("plain\n");
    for (size_t block = 0; block < 10; ++block)
        store.AppendBlock(source, block);
    EXPECT_EQ(store.BoundedLinesFrom(0).end, 0u);
    const LogViewText::BoundedLines run = store.BoundedLinesFrom(1);
    EXPECT_EQ(run.end, 31u);
    // This is the source's own bound; the longest line here, "block 9", has only 7 characters.
    EXPECT_EQ(run.maxLength, 20u);
    EXPECT_EQ(store.BoundedLinesFrom(30).end, 31u);
    // An edit inside the fifth block makes that block plain text and cuts the run there.
    store.Replace(store.LineStart(13), store.LineStart(13), "typed ");
    EXPECT_EQ(store.BoundedLinesFrom(1).end, 13u);
    EXPECT_EQ(store.BoundedLinesFrom(13).end, 13u);
    EXPECT_EQ(store.BoundedLinesFrom(16).end, 31u);
    EXPECT_EQ(store.Line(13), "typed block 4");
    // Clearing forgets every block.
    store.Clear();
    ExpectMatches(store, "");
}

}  // namespace
