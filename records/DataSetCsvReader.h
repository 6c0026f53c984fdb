#pragma once
// Reads this program's own CSV of data sets back into a table: the header exactly as the
// program writes it, with ',' or ';' between the columns, lines ending in CRLF or LF, a
// UTF-8 byte-order mark allowed. Every value is checked: each number in its type's range
// as the program writes it, the time texts and hexadecimal columns against the values they
// show. A foreign or damaged file is refused with the line and column of its first fault;
// nothing is passed over, so a table read is never one with gaps. A table read and written
// again with the same separator is the same file, byte for byte (CRLF, no byte-order mark).
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QIODevice>
#include <QString>

#include "records/DataSetTable.h"
#include "records/FileKind.h"

// A file that is not (or no longer) a CSV of this program: what() is
// "line 5, column 4 (TimeUtc): why", or "line 5: why" for a fault of the whole line.
class DataSetCsvError : public std::runtime_error {
public:
    DataSetCsvError(size_t line, int column, const std::string& why);
    size_t Line() const { return line_; }
    int Column() const { return column_; }  // from 1; 0: the whole line
    const std::string& Why() const { return why_; }

private:
    size_t line_;
    int column_;
    std::string why_;
};

// Reads the text in pieces of any size as they come. On an error, the table holds the rows
// before the faulty line: the caller throws it away.
class DataSetCsvReader {
public:
    // Rows are appended to `table`.
    explicit DataSetCsvReader(DataSetTable& table);

    // Throws DataSetCsvError.
    void Feed(const char* data, size_t size);
    // The end of the text: throws DataSetCsvError when it holds no header or ends inside a
    // line (a row without its line end is a row cut short).
    void Finish();

    // ',' or ';' once the header is read, else 0.
    char Separator() const { return separator_; }
    // What the first bytes fed say the file is: those of the first line once it is whole, so
    // the answer does not depend on how the text was cut into pieces.
    FileKind Kind() const { return FileKindOf(std::string_view(head_).substr(0, firstLineBytes_)); }

private:
    void ReadLine(std::string_view line);
    void ReadHeader(std::string_view line);
    void ReadRow(std::string_view line);
    [[noreturn]] void FailRow(std::string_view line, const std::string_view* fields);
    // The header's fault, or what the file is when its first bytes say it is no text.
    [[noreturn]] void FailHeader(int column, const std::string& why) const;

    DataSetTable& table_;
    std::string partial_;  // an unfinished line from the previous pieces
    std::string head_;     // the first bytes fed, up to FileKindHeadBytes
    size_t firstLineBytes_ = std::string_view::npos;  // with its line end, once read
    std::string expected_;  // the row written back from the values read
    size_t line_ = 0;       // lines read
    char separator_ = 0;
};

// Longer than any line this program writes: a longer one is refused unread.
constexpr size_t MaxCsvLineBytes = 1024;

// Reads a file or buffer to its end into `table`; returns the separator. Throws DataSetCsvError, or
// std::runtime_error when the device cannot be read.
char ReadDataSetsCsv(QIODevice& device, DataSetTable& table);

// A file that is no text at all (an archive, a picture): what() says what it is.
class ForeignFileError : public std::runtime_error {
public:
    ForeignFileError(const std::string& what, FileKind kind) : std::runtime_error(what), kind_(kind) {}
    FileKind Kind() const { return kind_; }

private:
    FileKind kind_;
};

// Reads the file; every error is thrown as std::runtime_error "Cannot open 'PATH': ...", as
// ForeignFileError when the file is no text.
char ReadDataSetsCsvFile(const QString& path, DataSetTable& table);
