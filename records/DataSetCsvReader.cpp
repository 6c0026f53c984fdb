/*
 * Reads the CSV of data sets back into a table and accepts a row only if writing its values again
 * gives the same text. The two functions at the end pass blocks to a DataSetCsvReader: Feed cuts
 * them into lines, ReadLine hands the first to ReadHeader, which settles the separator, and the
 * others to ReadRow. Finish has to follow the last block, because only it notices a missing line
 * end or an empty file. Problems are thrown with line and column; rows appended before the bad one
 * stay in the table.
 */
#include "records/DataSetCsvReader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <vector>

#include "records/DataSetCsvColumns.h"
#include "records/DataSetCsvFormat.h"
#include "records/InputFile.h"
#include "records/QuotedText.h"

namespace {

constexpr int ColumnCount = static_cast<int>(CsvColumnCount);

enum class ColumnType { U32, U16, I32, Shown };  // Shown: a text written from other columns

// What a column of CsvColumns holds, as the reader checks it.
ColumnType TypeOf(const CsvColumn& column)
{
    if (column.kind == CsvColumnKind::Value)
        return DataSetLayout[column.field].width == DataSetValueWidth::U16 ? ColumnType::U16 : ColumnType::U32;
    return column.kind == CsvColumnKind::UtcOffset ? ColumnType::I32 : ColumnType::Shown;
}

// Splits `line` at `separator` into `fields` (room for ColumnCount + 1); returns how many
// fields the line has, also beyond the room.
size_t SplitFields(std::string_view line, char separator, std::string_view* fields)
{
    // Counts one more than the separators: "1,2," has three fields, the last empty, and an empty
    // line has one.
    size_t count = 0;
    const char* at = line.data();
    const char* const end = at + line.size();
    for (;;) {
        const auto* next = static_cast<const char*>(std::memchr(at, separator, static_cast<size_t>(end - at)));
        const char* fieldEnd = next ? next : end;
        // Stores at most one field beyond ColumnCount and then only counts, so a line with too
        // many separators cannot write past the caller's array.
        if (count <= ColumnCount)
            fields[count] = std::string_view(at, static_cast<size_t>(fieldEnd - at));
        ++count;
        if (!next)
            return count;
        at = next + 1;
    }
}

// Decimal digits as this program writes them: no sign, no leading zero, at most `max`.
bool ReadUnsigned(std::string_view text, uint64_t max, uint64_t& value)
{
    // Ten digits are enough for 4294967295, the largest limit passed here, and keep the sum below
    // far from overflowing 64 bits.
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1))
        return false;
    uint64_t v = 0;
    for (const char c : text) {
        // A character below '0' becomes a huge unsigned number ('/' gives 4294967295), so the one
        // test against 9 covers both sides.
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit > 9)
            return false;
        v = v * 10 + digit;
    }
    if (v > max)
        return false;
    value = v;
    return true;
}

// The same strict form with an optional '-'. "-0" is refused, since zero is written without a
// sign.
bool ReadSigned(std::string_view text, int32_t& value)
{
    uint64_t magnitude = 0;
    if (!text.empty() && text[0] == '-') {
        if (!ReadUnsigned(text.substr(1), 2147483648u, magnitude) || magnitude == 0)
            return false;
        // Negated in 64 bits, because the magnitude 2147483648 of the lowest value does not fit in
        // an int32_t.
        value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
        return true;
    }
    if (!ReadUnsigned(text, 2147483647u, magnitude))
        return false;
    value = static_cast<int32_t>(magnitude);
    return true;
}

// Expects a text that ReadUnsigned or ReadSigned has already refused, and works out which of their
// rules it broke.
std::string NumberProblem(std::string_view text, ColumnType type)
{
    const char* range = type == ColumnType::U16   ? "from 0 to 65535"
                        : type == ColumnType::I32 ? "from -2147483648 to 2147483647"
                                                  : "from 0 to 4294967295";
    if (text.empty())
        return std::string("empty where a whole number ") + range + " is due";
    // A lone "-" has no character after the sign to object to, so it is excluded by name.
    const bool digits = text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string_view::npos &&
                        text != "-";
    // A plain "0" was accepted earlier, so a zero in front here is a surplus one, as in "007", or
    // a "-0".
    if (digits && (text[0] == '0' || text.substr(0, 2) == "-0"))
        return QuotedText(text) + " has a leading zero, which this program never writes";
    // Also where a negative number in an unsigned column ends up: "-5" is all digits after its
    // sign, but below the range.
    if (digits)
        return QuotedText(text) + " is out of range: a whole number " + range + " is due";
    return QuotedText(text) + " is not a whole number " + range;
}

// What a text column shows, for the message that it does not.
std::string ShownProblem(int column, std::string_view found, std::string_view expected)
{
    const CsvColumn& shown = CsvColumns[column];
    if (shown.kind == CsvColumnKind::TimeUtc)
        return QuotedText(found) + " is not the time of TimeSecs, " + QuotedText(expected);
    // An empty expected text means AppendDataSetCsvRow left TimeLocal out, as it does for an
    // offset of 24; the message then names the limit instead of a time.
    if (shown.kind == CsvColumnKind::TimeLocal)
        return expected.empty() ? QuotedText(found) + " where the UtcOffset of more than " +
                                      std::to_string(MaxCsvUtcOffset) + " hours leaves it empty"
                                : QuotedText(found) + " is not the time of TimeSecs at UtcOffset, " +
                                      QuotedText(expected);
    if (shown.kind == CsvColumnKind::Hex)
        return QuotedText(found) + " is not " + std::string(DataSetLayout[shown.field].name) + " in hexadecimal, " +
               QuotedText(expected);
    return QuotedText(found) + " where this program writes " + QuotedText(expected);
}

}  // namespace

// Columns count from 1 and 0 stands for the line as a whole, hence the index column - 1 and the
// shorter text without a column name.
DataSetCsvError::DataSetCsvError(size_t line, int column, const std::string& why)
    : std::runtime_error("line " + std::to_string(line) +
                         (column > 0 ? ", column " + std::to_string(column) + " (" +
                                           CsvColumnName(CsvColumns[column - 1]) + ")"
                                     : std::string()) +
                         ": " + why),
      line_(line),
      column_(column),
      why_(why)
{
}

DataSetCsvReader::DataSetCsvReader(DataSetTable& table) : table_(table)
{
}

// Blocks may end anywhere, even inside a line: a tail without a newline waits in partial_ until a
// later block completes it. A line that lies whole within one block is read in place, without a
// copy.
void DataSetCsvReader::Feed(const char* data, size_t size)
{
    const char* const end = data + size;
    if (head_.size() < FileKindHeadBytes)
        head_.append(data, std::min(size, FileKindHeadBytes - head_.size()));
    while (data < end) {
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
        const size_t length = static_cast<size_t>((newline ? newline : end) - data);
        // Checked before anything is added to partial_, so input without newlines cannot make it
        // grow past the limit. On the first line the error goes through FailHeader, which can name
        // a file of another kind.
        if (partial_.size() + length > MaxCsvLineBytes && line_ == 0)
            FailHeader(0, "longer than " + std::to_string(MaxCsvLineBytes) +
                              " bytes, longer than any line this program writes");
        // ReadLine has not counted this line yet, hence line_ + 1.
        if (partial_.size() + length > MaxCsvLineBytes)
            throw DataSetCsvError(line_ + 1, 0,
                                  "longer than " + std::to_string(MaxCsvLineBytes) +
                                      " bytes, longer than any line this program writes");
        if (!newline) {
            partial_.append(data, length);
            return;
        }
        // Counts the newline too, and is taken before partial_ receives the rest of the line: 100
        // bytes waiting and 20 in this block give 121.
        if (line_ == 0)
            firstLineBytes_ = partial_.size() + length + 1;
        if (partial_.empty()) {
            ReadLine(std::string_view(data, length));
        } else {
            partial_.append(data, length);
            // ReadLine works on a view into partial_, so the string may be cleared only after it
            // returns.
            ReadLine(partial_);
            partial_.clear();
        }
        data = newline + 1;
    }
}

void DataSetCsvReader::Finish()
{
    if (line_ == 0 && !partial_.empty()) {
        // A foreign file of one line is named for what it holds, not for its missing line end.
        const std::string_view text = WithoutByteOrderMark(partial_);
        // True when the text is a beginning of the header, up to the whole of it; such a file is
        // reported below as cut short. For any other text ReadHeader throws.
        const auto starts = [&text](char separator) { return DataSetCsvHeader(separator).compare(0, text.size(), text) == 0; };
        if (!starts(',') && !starts(';'))
            ReadHeader(partial_);
    }
    if (!partial_.empty())
        throw DataSetCsvError(line_ + 1, 0,
                              line_ == 0 ? "the header has no line end: the file is cut short"
                                         : "the last row has no line end: the file is cut short");
    // The separator is still 0 only if no header was read, and with nothing left in partial_ that
    // means no bytes came at all.
    if (separator_ == 0)
        throw DataSetCsvError(1, 0, "the file is empty: the header of this program's CSV is missing");
}

// Counts the line first, so that errors thrown while reading it carry its own number. The '\r' is
// optional: lines ending in a bare newline are read as well.
void DataSetCsvReader::ReadLine(std::string_view line)
{
    ++line_;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (separator_ == 0)
        ReadHeader(line);
    else
        ReadRow(line);
}

void DataSetCsvReader::ReadHeader(std::string_view line)
{
    line = WithoutByteOrderMark(line);
    for (const char separator : {',', ';'}) {
        const std::string header = DataSetCsvHeader(separator);
        // Compared without the header's CRLF, which the line has already lost.
        if (line == std::string_view(header).substr(0, header.size() - 2)) {
            separator_ = separator;
            return;
        }
    }
    // Name the first column that differs, split as the line seems to be.
    const char separator = line.find(',') == std::string_view::npos && line.find(';') != std::string_view::npos
                               ? ';'
                               : ',';
    std::string_view fields[ColumnCount + 1];
    const size_t count = SplitFields(line, separator, fields);
    // Stops at the shorter of the two lists. If every name up to there agrees, the line has too
    // few or too many columns, and the message after the loop gives the count.
    for (size_t i = 0; i < count && i < ColumnCount; ++i)
        if (const std::string name = CsvColumnName(CsvColumns[i]); fields[i] != name)
            FailHeader(static_cast<int>(i) + 1, QuotedText(fields[i]) + " where this program's CSV has " + name +
                                                    ": not a CSV of data sets written by this program");
    FailHeader(0, std::to_string(count) + " columns where this program's CSV has " + std::to_string(ColumnCount) +
                      ": not a CSV of data sets written by this program");
}

// Always throws, so ReadHeader returns only with the separator set. For a file that is not text
// the column is dropped and the kind of file named instead.
void DataSetCsvReader::FailHeader(int column, const std::string& why) const
{
    const FileKind kind = Kind();
    if (kind != FileKind::Text)
        throw DataSetCsvError(1, 0, FileKindText(kind) + ", not a CSV of data sets written by this program");
    throw DataSetCsvError(1, column, why);
}

void DataSetCsvReader::ReadRow(std::string_view line)
{
    if (line.empty())
        throw DataSetCsvError(line_, 0, "an empty line where a data set's row is due");
    std::string_view fields[ColumnCount + 1];
    const size_t count = SplitFields(line, separator_, fields);
    if (count != ColumnCount) {
        const char other = separator_ == ',' ? ';' : ',';
        std::string why = std::to_string(count) + (count == 1 ? " column" : " columns") + " where the header has " +
                          std::to_string(ColumnCount);
        // A row that stays in one piece but contains the other separator was probably written with
        // it, so the message says so.
        if (count == 1 && line.find(other) != std::string_view::npos)
            why += std::string(" (separated by '") + other + "' where the header has '" + separator_ + "')";
        throw DataSetCsvError(line_, 0, why);
    }

    DataSetRecord record;
    int32_t utcOffset = 0;
    // Only the numbers are parsed here; columns of type Shown pass unchecked and are judged by the
    // comparison after the loop.
    for (int i = 0; i < ColumnCount; ++i) {
        const ColumnType type = TypeOf(CsvColumns[i]);
        uint64_t value = 0;
        bool ok = true;
        if (type == ColumnType::U32)
            ok = ReadUnsigned(fields[i], 0xFFFFFFFFu, value);
        else if (type == ColumnType::U16)
            ok = ReadUnsigned(fields[i], 0xFFFFu, value);
        else if (type == ColumnType::I32)
            ok = ReadSigned(fields[i], utcOffset);
        if (!ok)
            throw DataSetCsvError(line_, i + 1, NumberProblem(fields[i], type));
        // The cast loses nothing, since ReadUnsigned has held the value to the column's 16 or 32
        // bits.
        if (CsvColumns[i].kind == CsvColumnKind::Value)
            SetDataSetValue(record, DataSetLayout[CsvColumns[i].field], static_cast<uint32_t>(value));
    }

    // The row as this program writes these values: the texts that show them must be the same.
    expected_.clear();
    // Checks the time and hexadecimal texts without parsing them: with Outputs 165 the row is
    // written with 00A5, so a line that says 00A6 there differs and is refused. FailRow reads
    // expected_ again to find the column.
    AppendDataSetCsvRow(record, utcOffset, expected_, separator_);
    if (std::string_view(expected_).substr(0, expected_.size() - 2) != line)
        FailRow(line, fields);
    // Reached only by a row that passed every check, because FailRow always throws.
    table_.Append(record, utcOffset);
}

// Both lines have ColumnCount fields by now, so they can be compared index by index; the first
// difference is the one reported.
void DataSetCsvReader::FailRow(std::string_view line, const std::string_view* fields)
{
    std::string_view expected[ColumnCount + 1];
    SplitFields(std::string_view(expected_).substr(0, expected_.size() - 2), separator_, expected);
    for (int i = 0; i < ColumnCount; ++i)
        if (fields[i] != expected[i])
            throw DataSetCsvError(line_, i + 1, ShownProblem(i, fields[i], expected[i]));
    throw DataSetCsvError(line_, 0, QuotedText(line) + " is not a row this program writes");
}

// Returns the separator found in the header. A read error is thrown with the device's own text,
// and a read of 0 bytes counts as the end.
char ReadDataSetsCsv(QIODevice& device, DataSetTable& table)
{
    DataSetCsvReader reader(table);
    std::vector<char> block(1024 * 1024);
    for (;;) {
        const qint64 got = device.read(block.data(), static_cast<qint64>(block.size()));
        if (got < 0)
            throw std::runtime_error(device.errorString().toStdString());
        if (got == 0)
            break;
        reader.Feed(block.data(), static_cast<size_t>(got));
    }
    reader.Finish();
    return reader.Separator();
}

char ReadDataSetsCsvFile(const QString& path, DataSetTable& table)
{
    try {
        // A FIFO or pipe as well as a file: a writer that stalls ends in an error, never a hang.
        InputFile file(path);
        // Declared outside the inner try because its handler still asks the reader for the file's
        // kind.
        DataSetCsvReader reader(table);
        std::vector<char> block(1024 * 1024);
        try {
            while (const size_t got = file.Read(block.data(), block.size()))
                reader.Feed(block.data(), got);
            reader.Finish();
        } catch (const DataSetCsvError& error) {
            if (error.Line() == 1 && reader.Kind() != FileKind::Text)
                throw ForeignFileError("Cannot open '" + path.toStdString() + "': " + error.what(), reader.Kind());
            throw;
        }
        return reader.Separator();
    } catch (const ForeignFileError&) {
        // Passed on as it is, since its message already names the path; the handler below would
        // put the path in front a second time.
        throw;
    } catch (const std::exception& error) {
        // Callers get a plain runtime_error here, with line and column only in its text.
        throw std::runtime_error("Cannot open '" + path.toStdString() + "': " + error.what());
    }
}
