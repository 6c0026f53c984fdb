// This program's CSV read back: the same table from either separator and line end, the same
// file when written again, and every foreign or damaged file refused at its first fault.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "records/DataSetCsvExport.h"
#include "records/DataSetCsvReader.h"

namespace {

// Gives each row its own values, so a swapped row or column shows up in a comparison. Keep n
// small: the shift of Alarms is undefined from 32 on, and Inputs loses its bits from 16 on.
DataSetRecord Record(uint32_t n)
{
    DataSetRecord record;
    record.MaxCount = 3;
    record.ProcessCount = n;
    // 1272675600 is 2010-05-01T01:00:00Z, a time the expected messages further down spell out.
    // Changing it or the step of 61 s means changing those texts.
    record.TimeSecs = 1272675600 + 61 * n;
    record.TimeMSecs = 250 * n;
    record.Outputs = static_cast<uint16_t>(0x00A5 ^ n);
    record.Inputs = static_cast<uint16_t>(n << 12);
    record.Alarms = 0x80000000u >> n;
    record.CounterValue[0] = 3600 * n;
    record.CounterValue[5] = 4294967295u - n;
    record.ErrorCounter[2] = n;
    return record;
}

// Rows at the ends of every range: offsets beyond a day (no local time), the first and last
// logger seconds, every field at its largest.
void FillOddTable(DataSetTable& table)
{
    // Offsets are in hours. 23 and -23 are the last that still have a local time. From 24 on the
    // local column is empty, so the offset must be carried by its own column.
    const int32_t offsets[] = {2, 2, -5, 0, 23, -23, 24, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max()};
    uint32_t n = 0;
    for (const int32_t offset : offsets)
        table.Append(Record(n++), offset);
    DataSetRecord first;
    table.Append(first, -12);
    DataSetRecord last;
    last.MaxCount = last.ProcessCount = last.TimeSecs = last.TimeMSecs = last.Alarms = 4294967295u;
    last.Outputs = last.Inputs = 65535;
    for (uint32_t& value : last.CounterValue)
        value = 4294967295u;
    for (uint32_t& value : last.ErrorCounter)
        value = 4294967295u;
    table.Append(last, 14);
}

// Writes to memory. The expectation inside does not stop the caller, which then goes on with
// whatever was written.
std::string Written(const DataSetTable& table, char separator)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteDataSetsCsv(table, buffer, separator));
    return buffer.data().toStdString();
}

// Reads `text` fed in pieces of `piece` bytes; returns the separator.
char ReadText(const std::string& text, DataSetTable& table, size_t piece = 0)
{
    // A piece of 0 becomes one more than the length of the text, so everything goes in at one call
    // and the loop's step is never 0. For an empty text nothing is fed at all, and it is left to
    // Finish to object.
    DataSetCsvReader reader(table);
    if (piece == 0)
        piece = text.size() + 1;
    for (size_t at = 0; at < text.size(); at += piece)
        reader.Feed(text.data() + at, std::min(piece, text.size() - at));
    // Faults that only the end can show, such as an empty file or a last row without a line end,
    // are raised here. Leaving the call out would let a file that was cut short pass.
    reader.Finish();
    return reader.Separator();
}

void ExpectSameTable(const DataSetTable& read, const DataSetTable& written)
{
    // A failed assertion leaves only this helper, not the test that called it. It keeps the loop
    // from reading rows that one of the tables does not have.
    ASSERT_EQ(read.Size(), written.Size());
    for (size_t i = 0; i < read.Size(); ++i) {
        EXPECT_EQ(read.Row(i), written.Row(i)) << "row " << i;
        EXPECT_EQ(read.UtcOffset(i), written.UtcOffset(i)) << "row " << i;
    }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would never
    // end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(DataSetCsvReaderTest, AnExportReadBackIsTheSameTableAndWritesTheSameFile)
{
    DataSetTable table;
    FillOddTable(table);
    for (const char separator : {',', ';'}) {
        const std::string file = Written(table, separator);
        // As written, with LF line ends, with a byte-order mark, and fed a byte at a time.
        const std::string variants[] = {file, Replaced(file, "\r\n", "\n"), "\xEF\xBB\xBF" + file};
        for (const std::string& text : variants) {
            // Pieces of one byte split every line end, number and byte-order mark across calls,
            // and pieces of seven split them at shifting places. What the reader keeps between
            // calls is tested this way.
            for (const size_t piece : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
                // The variant's number is its position in the array, taken from the distance
                // between the two addresses. That needs the loop variable to be a reference and
                // not a copy.
                SCOPED_TRACE(std::string(1, separator) + " variant " + std::to_string(&text - variants) +
                             " pieces of " + std::to_string(piece));
                DataSetTable read;
                EXPECT_EQ(ReadText(text, read, piece), separator);
                ExpectSameTable(read, table);
                // The rewritten file equals the original even for the variants with LF or a
                // byte-order mark: neither is remembered, and the writer always uses its own form.
                EXPECT_EQ(Written(read, separator), file);
            }
        }
    }
}

TEST(DataSetCsvReaderTest, AFileOfTheHeaderAloneIsAnEmptyTable)
{
    for (const char separator : {',', ';'}) {
        DataSetTable read;
        // The header text already ends with its line end. Without it the reader would take the
        // file as cut short.
        EXPECT_EQ(ReadText(DataSetCsvHeader(separator), read), separator);
        EXPECT_TRUE(read.Empty());
    }
}

// The header and rows of Record(0) and Record(1) at +2, Record(2) at 30 (no local time).
std::vector<std::string> GoodLines(char separator = ',')
{
    // Every element carries its own line end, so element i is line i + 1 of the file and the
    // elements are joined with nothing between them.
    std::vector<std::string> lines{DataSetCsvHeader(separator)};
    lines.push_back(DataSetCsvRow(Record(0).ToDataSet(), 2, separator));
    lines.push_back(DataSetCsvRow(Record(1).ToDataSet(), 2, separator));
    lines.push_back(DataSetCsvRow(Record(2).ToDataSet(), 30, separator));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

// The good file with column `column` (from 1) of line `line` (from 1) replaced.
std::string WithField(size_t line, size_t column, const std::string& field)
{
    // Works on the comma version, with the line from 1 to 4 and the column from 1 to 22. A column
    // beyond that would make the search fail, and adding 1 to its result would wrap to 0 and hit
    // the first column instead.
    std::vector<std::string> lines = GoodLines();
    std::string& row = lines[line - 1];
    size_t start = 0;
    // Steps over one comma for each column before the wanted one: for column 3 the field starts
    // behind the second comma.
    for (size_t i = 1; i < column; ++i)
        start = row.find(',', start) + 1;
    size_t end = row.find(',', start);
    // The last column has no comma after it. Its field ends two characters before the end of the
    // row, which keeps the line end in place.
    if (end == std::string::npos)
        end = row.size() - 2;
    row.replace(start, end - start, field);
    return Joined(lines);
}

TEST(DataSetCsvReaderTest, AForeignOrDamagedFileIsRefusedAtItsFirstFault)
{
    const std::string good = Joined(GoodLines());
    const std::string header = DataSetCsvHeader();
    std::vector<std::string> semicolonRow = GoodLines();
    // A row with the other separator contains no separator of the header's kind, so it is counted
    // as a single column. That is the case in which the message adds the hint about the separator.
    semicolonRow[1] = GoodLines(';')[1];
    std::vector<std::string> commaInSemicolons = GoodLines(';');
    commaInSemicolons[2] = GoodLines()[2];
    std::vector<std::string> longLine = GoodLines();
    // Longer than the 1024 bytes a line may have, so it is refused for its length before its
    // missing columns matter.
    longLine[1] = std::string(2000, '1') + "\r\n";
    std::vector<std::string> shortRow = GoodLines();
    // Cuts from the last comma on, which takes the line end along with the field. The line end is
    // put back below so that the number of columns is the only fault.
    shortRow[2].erase(shortRow[2].rfind(','));
    shortRow[2] += "\r\n";
    std::vector<std::string> longRow = GoodLines();
    // Goes in ahead of the two characters of the line end, making a 23rd column.
    longRow[1].insert(longRow[1].size() - 2, ",0");
    const std::string notOurs = ": not a CSV of data sets written by this program";
    const std::string notOursAfterKind = ", not a CSV of data sets written by this program";
    const std::string u32 = "a whole number from 0 to 4294967295";

    // A text is refused at the first fault found, with line and column counted from 1. The derived
    // columns are checked against their source: 01:00:00Z at offset 2 has to read 03:00:00+02:00.
    // Changing the offset to 3 is therefore reported in column 5, where 04:00:00+03:00 is now due,
    // and not in column 6. Only one CR belongs to a line end, so the extra one in the last column
    // is quoted as \x0D. Texts with zero bytes pass their length explicitly, since a literal would
    // end at the first of them.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "line 1: the file is empty: the header of this program's CSV is missing"},
        {"Date,Value\r\n2010-05-01,3\r\n", "line 1, column 1 (MaxCount): 'Date' where this program's CSV has MaxCount" + notOurs},
        {Replaced(good, "TimeUtc", "timeUtc"),
         "line 1, column 4 (TimeUtc): 'timeUtc' where this program's CSV has TimeUtc" + notOurs},
        {Replaced(good, ",ErrorCounter2", ""), "line 1: 21 columns where this program's CSV has 22" + notOurs},
        // A file that is no text is named for what it is, not quoted.
        {"\x89PNG\r\n\x1A\n", "line 1: a PNG picture" + notOursAfterKind},
        {std::string("\xFF\xFEM\0a\0x\0", 8), "line 1: a UTF-16 text, where UTF-8 is read" + notOursAfterKind},
        {std::string("SQLite format 3\0\x10\0\x02\x02", 20) + std::string(2000, '\0'),
         "line 1: an SQLite database" + notOursAfterKind},
        {std::string("MaxCount\0\x01\x02\r\n", 13), "line 1: a binary file" + notOursAfterKind},
        {"%PDF-1.7\n%\xE2\xE3\n", "line 1: a PDF document" + notOursAfterKind},
        // A header of text is quoted as text whatever bytes follow it, however it was fed.
        {std::string("Date,Value\r\n2010\0\0\0\r\n", 19),
         "line 1, column 1 (MaxCount): 'Date' where this program's CSV has MaxCount" + notOurs},
        // ... but a text that merely starts like one is quoted as text.
        {"PK,x\r\n", "line 1, column 1 (MaxCount): 'PK' where this program's CSV has MaxCount" + notOurs},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" + good,
         "line 1, column 1 (MaxCount): '\\xEF\\xBB\\xBFMaxCount' where this program's CSV has MaxCount" + notOurs},
        {header.substr(0, header.size() - 2), "line 1: the header has no line end: the file is cut short"},
        {good.substr(0, good.size() - 10), "line 4: the last row has no line end: the file is cut short"},
        {good.substr(0, good.size() - 2), "line 4: the last row has no line end: the file is cut short"},
        {good + "\r\n", "line 5: an empty line where a data set's row is due"},
        {Joined(shortRow), "line 3: 21 columns where the header has 22"},
        {Joined(longRow), "line 2: 23 columns where the header has 22"},
        {Joined(semicolonRow), "line 2: 1 column where the header has 22 (separated by ';' where the header has ',')"},
        {Joined(commaInSemicolons),
         "line 3: 1 column where the header has 22 (separated by ',' where the header has ';')"},
        {Joined(longLine), "line 2: longer than 1024 bytes, longer than any line this program writes"},
        {WithField(2, 3, "abc"), "line 2, column 3 (TimeSecs): 'abc' is not " + u32},
        {WithField(3, 1, ""), "line 3, column 1 (MaxCount): empty where " + u32 + " is due"},
        {WithField(2, 1, "007"), "line 2, column 1 (MaxCount): '007' has a leading zero, which this program never writes"},
        {WithField(2, 1, "\"3\""), "line 2, column 1 (MaxCount): '\"3\"' is not " + u32},
        {WithField(2, 1, " 3"), "line 2, column 1 (MaxCount): ' 3' is not " + u32},
        {WithField(2, 1, "3.0"), "line 2, column 1 (MaxCount): '3.0' is not " + u32},
        {WithField(2, 1, "4294967296"), "line 2, column 1 (MaxCount): '4294967296' is out of range: " + u32 + " is due"},
        {WithField(2, 1, "99999999999"), "line 2, column 1 (MaxCount): '99999999999' is out of range: " + u32 + " is due"},
        {WithField(2, 8, "65536"),
         "line 2, column 8 (Outputs): '65536' is out of range: a whole number from 0 to 65535 is due"},
        {WithField(2, 6, "+2"), "line 2, column 6 (UtcOffset): '+2' is not a whole number from -2147483648 to 2147483647"},
        {WithField(2, 6, "-2147483649"),
         "line 2, column 6 (UtcOffset): '-2147483649' is out of range: a whole number from -2147483648 to 2147483647 "
         "is due"},
        {WithField(2, 22, "1\r"), "line 2, column 22 (ErrorCounter2): '1\\x0D' is not " + u32},
        {WithField(2, 4, "2010-05-01T01:00:01Z"),
         "line 2, column 4 (TimeUtc): '2010-05-01T01:00:01Z' is not the time of TimeSecs, '2010-05-01T01:00:00Z'"},
        {WithField(2, 4, "2010-05-01 01:00:00"),
         "line 2, column 4 (TimeUtc): '2010-05-01 01:00:00' is not the time of TimeSecs, '2010-05-01T01:00:00Z'"},
        {WithField(2, 5, "2010-05-01T01:00:00+00:00"),
         "line 2, column 5 (TimeLocal): '2010-05-01T01:00:00+00:00' is not the time of TimeSecs at UtcOffset, "
         "'2010-05-01T03:00:00+02:00'"},
        {WithField(2, 5, ""),
         "line 2, column 5 (TimeLocal): '' is not the time of TimeSecs at UtcOffset, '2010-05-01T03:00:00+02:00'"},
        {WithField(2, 6, "3"),
         "line 2, column 5 (TimeLocal): '2010-05-01T03:00:00+02:00' is not the time of TimeSecs at UtcOffset, "
         "'2010-05-01T04:00:00+03:00'"},
        {WithField(4, 5, "2010-05-02T07:02:02+30:00"),
         "line 4, column 5 (TimeLocal): '2010-05-02T07:02:02+30:00' where the UtcOffset of more than 23 hours "
         "leaves it empty"},
        {WithField(2, 9, "00a5"), "line 2, column 9 (OutputsHex): '00a5' is not Outputs in hexadecimal, '00A5'"},
        {WithField(2, 13, "0"), "line 2, column 13 (AlarmsHex): '0' is not Alarms in hexadecimal, '80000000'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 200));
        // The message must not depend on how the bytes arrive. Fed one by one, even the kind of a
        // binary file can only be told once enough of its start has been collected.
        for (const size_t piece : {size_t{0}, size_t{1}}) {
            // A new table for each pass, because rows read before a fault stay in it.
            DataSetTable table;
            try {
                ReadText(c.text, table, piece);
                ADD_FAILURE() << "read";
            } catch (const DataSetCsvError& error) {
                // One side is a std::string, so this compares the texts and not the pointers.
                EXPECT_EQ(error.what(), c.message);
            }
        }
    }
}

TEST(DataSetCsvReaderTest, AFileIsNamedWithWhatMakesItUnreadable)
{
    QTemporaryDir dir;
    // Used for both files: the one that cannot be opened must leave it empty, or the count at the
    // end would be off.
    DataSetTable table;
    const QString missing = dir.filePath("missing.csv");
    try {
        ReadDataSetsCsvFile(missing, table);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        // The path comes first, then the system's own reason, so this text follows the platform's
        // wording.
        EXPECT_EQ(error.what(), "Cannot open '" + missing.toStdString() + "': No such file or directory");
    }
    const QString damaged = dir.filePath("damaged.csv");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The fault is in the second data row, so exactly one good row, that of Record(0), comes
    // before it.
    file.write(QByteArray::fromStdString(WithField(3, 2, "x")));
    // Closed before reading so that all of the text is on disk.
    file.close();
    try {
        ReadDataSetsCsvFile(damaged, table);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        // The reader's message, with line and column, is passed on unchanged behind the path.
        EXPECT_EQ(error.what(), "Cannot open '" + damaged.toStdString() +
                                    "': line 3, column 2 (ProcessCount): 'x' is not a whole number from 0 to "
                                    "4294967295");
    }
    // The rows before the fault; the caller throws them away.
    EXPECT_EQ(table.Size(), 1u);
}

}  // namespace
