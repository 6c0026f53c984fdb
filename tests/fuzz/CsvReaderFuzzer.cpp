// Fuzz target for the CSV reader: any bytes are either read into a table or refused with
// DataSetCsvError naming a line (and a column of the header's); nothing else may leave it.
// Read in pieces it must end the same way; a table read must be the input itself when
// written back (no byte-order mark, CRLF), so nothing the program would not write is taken.
#include <QBuffer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/DataSetCsvExport.h"
#include "records/DataSetCsvReader.h"

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "csv reader: %s\n", what.c_str());
    std::abort();
}

// The table read, or the error's text.
struct Outcome {
    bool read = false;
    char separator = 0;
    std::string error;
};

Outcome Read(const std::string& text, size_t piece, DataSetTable& table)
{
    Outcome outcome;
    DataSetCsvReader reader(table);
    try {
        for (size_t at = 0; at < text.size(); at += piece)
            reader.Feed(text.data() + at, std::min(piece, text.size() - at));
        reader.Finish();
        outcome.read = true;
        outcome.separator = reader.Separator();
    } catch (const DataSetCsvError& error) {
        if (error.Line() == 0 || error.Column() < 0 || error.Column() > 22)
            Fail("an error names line " + std::to_string(error.Line()) + " column " + std::to_string(error.Column()));
        if (std::string(error.what()).rfind("line " + std::to_string(error.Line()), 0) != 0)
            Fail(std::string("an error's text does not start with its line: ") + error.what());
        outcome.error = error.what();
    }
    return outcome;
}

std::string Written(const DataSetTable& table, char separator)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!WriteDataSetsCsv(table, buffer, separator))
        Fail("the table cannot be written");
    return buffer.data().toStdString();
}

// The input as the program writes it: without a byte-order mark, every line end CRLF.
std::string Normalised(std::string text)
{
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataSetTable whole;
    const Outcome outcome = Read(text, text.size() + 1, whole);
    // Pieces of a size the input chooses, down to single bytes.
    const size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
    DataSetTable pieces;
    const Outcome inPieces = Read(text, piece, pieces);
    if (inPieces.read != outcome.read || inPieces.error != outcome.error)
        Fail("read in pieces of " + std::to_string(piece) + " it ends otherwise: '" + inPieces.error + "' / '" +
             outcome.error + "'");
    if (!outcome.read)
        return 0;
    if (whole.Size() != pieces.Size())
        Fail("read in pieces it holds another number of rows");
    const std::string written = Written(whole, outcome.separator);
    if (written != Normalised(text))
        Fail("the table read is not the input written back");
    DataSetTable again;
    if (!Read(written, written.size() + 1, again).read || Written(again, outcome.separator) != written)
        Fail("what was written does not read back the same");
    return 0;
}
