/*
 * Turns the devices file into a list of entries, all or nothing: the bytes are read in one bounded
 * call, then cut into lines, trimmed, split into words and checked field by field. The first fault
 * throws, so a caller never gets part of a list. Lines are views into the byte buffer, which
 * therefore has to outlive the loop; only the words copied out of them reach the entries.
 */
#include "cli/DevicesFile.h"

#include <map>
#include <stdexcept>
#include <string_view>

#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineValues.h"
#include "records/InputFile.h"

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// The words of a line, split at any run of blanks.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && Blank(line[at]))
            ++at;
        const size_t start = at;
        while (at < line.size() && !Blank(line[at]))
            ++at;
        // Blanks at the end of a line leave `start` at its end, and no empty word may be counted.
        if (at > start)
            words.emplace_back(line.substr(start, at - start));
    }
    return words;
}

std::string_view Trimmed(std::string_view line)
{
    // '\r' goes here, so files with CRLF line ends read the same; inside a line it stays part of
    // its word.
    const auto space = [](char c) { return Blank(c) || c == '\r' || c == '\v' || c == '\f'; };
    while (!line.empty() && space(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && space(line.back()))
        line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<DeviceEntry> ReadDevicesFile(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = ReadInputFile(path, MaxDevicesFileBytes);
    } catch (const std::exception& error) {
        throw std::runtime_error("Cannot read the devices file '" + path.toStdString() + "': " + error.what() + ".");
    }
    std::string_view text = WithoutByteOrderMark(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    std::vector<DeviceEntry> devices;
    std::map<std::string, int> lineOfName;  // by the name as stored
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number matches the one an
        // editor shows.
        ++lineNumber;
        const size_t end = text.find('\n');
        // Bytes, not text: a name that is not UTF-8 is refused, never made another name.
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without '\n' has to empty the view: npos + 1 wraps to 0, which would remove
        // nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = path.toStdString() + ":" + std::to_string(lineNumber) + ": ";
        const std::vector<std::string> words = Words(line);
        if (words.size() != 3)
            throw UsageError(where + "expected \"name address port\", found '" +
                             QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdString() + "'.");
        const std::string nameProblem = DeviceNameProblem(words[0]);
        if (!nameProblem.empty())
            throw UsageError(where + nameProblem + ".");
        DeviceEntry device{StoredDeviceName(words[0]), words[1], words[2]};
        const std::string addressProblem = DottedDecimalProblem(device.address);
        if (!addressProblem.empty())
            throw UsageError(where + device.address + ": " + addressProblem + ".");
        // Read only to check it; the entry keeps the port as text.
        if (!ReadTcpPort(device.port))
            throw UsageError(where + "port " + device.port + ": not a TCP port (1-65535)");
        const auto [earlier, added] = lineOfName.emplace(device.name, lineNumber);
        if (!added)
            throw UsageError(where + "the device '" + device.name + "' is listed twice (first on line " +
                             std::to_string(earlier->second) + ").");
        devices.push_back(std::move(device));
    }
    if (devices.empty())
        throw UsageError("The devices file '" + path.toStdString() + "' lists no device.");
    return devices;
}
