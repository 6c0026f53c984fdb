/*
 * Turns the text of a channels file into ChannelSettings and back. Reader takes one line at a
 * time: a bracketed line opens a section, and each key line applies to the section opened last. A
 * key's value is checked, then the key is tested for repetition, and the first fault ends the
 * reading with a ChannelSettingsError that carries the line number, so a caller gets complete
 * settings or none. ChannelSettingsText goes the other way and writes only what differs from the
 * default, with numbers in a form ReadNumber takes back exactly.
 */
#include "records/ChannelSettingsFile.h"

#include <QString>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "records/AtomicSave.h"
#include "records/InputFile.h"
#include "records/QuotedText.h"

namespace {

// The section of what is kept for the device itself rather than a channel.
constexpr std::string_view DeviceSection = "Device";

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal number: an optional sign, digits with an optional fraction, an optional
// exponent (1, -0.5, 2.77e-4). No hex, no "inf" or "nan", no thousands separators.
std::optional<double> ReadNumber(std::string_view text, std::string& problem)
{
    // Checks the form by hand first, so that a from_chars failure further down can only mean the
    // value is out of range. Either way nothing is returned and problem is set; on success problem
    // is left alone, which the callers rely on.
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    // Digits before and after the point are counted together: 5. and .5 pass, a lone point or sign
    // does not.
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    bool ok = mantissa > 0;
    if (ok && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        ok = digits() > 0;
    }
    // Whatever stopped the scan early shows up here: 1,5 stops at the comma, 0x10 at the x.
    if (!ok || i != text.size()) {
        problem = QuotedText(text) + " is not a decimal number";
        return std::nullopt;
    }
    // from_chars takes no '+'; it reads the C locale's decimal point whatever the user's.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        problem = QuotedText(text) + " is out of range";
        return std::nullopt;
    }
    return value;
}

// The shortest form of a double needs far fewer than 64 characters, so the result's error code is
// not looked at. Like ReadNumber, it does not depend on the locale.
std::string NumberText(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);  // shortest that reads back the same
    return std::string(text, result.ptr);
}

// Good for one text: settings and sections pile up in the members, and a second Read would add to
// the first.
class Reader {
public:
    ChannelSettings Read(std::string_view text)
    {
        text = WithoutByteOrderMark(text);
        int lineNumber = 0;
        while (!text.empty()) {
            ++lineNumber;
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // Without a final line end the rest is taken whole; end + 1 would wrap to 0 there and
            // the loop would never finish.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            // Must go before ReadLine, which would refuse the carriage return as a control
            // character.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            ReadLine(lineNumber, line);
        }
        return settings_;
    }

private:
    struct Section {
        std::optional<ChannelId> id;  // none: [Device]
        int line;
        std::map<std::string, int, std::less<>> keys;  // key, its line
    };

    void ReadLine(int lineNumber, std::string_view line)
    {
        // Runs before comment lines are passed over, so a bad byte in a comment is refused too. A
        // tab gets through here, but one inside a name or unit is caught later by
        // ChannelTextProblem.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        if (decoder.hasError())
            throw ChannelSettingsError(lineNumber, "the line is not UTF-8 text");
        for (const QChar c : decoded)
            if (c != QLatin1Char('\t') && c.category() == QChar::Other_Control)
                throw ChannelSettingsError(lineNumber, "the line holds a control character");
        line = Trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            return;
        if (line.front() == '[') {
            ReadSection(lineNumber, line);
            return;
        }
        // The first '=' splits the line, so name=a=b gives the value a=b. A ';' after a value
        // belongs to the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw ChannelSettingsError(lineNumber, QuotedText(line) + " is neither a [channel] nor a key=value line");
        ReadKey(lineNumber, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
    }

    void ReadSection(int lineNumber, std::string_view line)
    {
        if (line.back() != ']' || line.size() < 2)
            throw ChannelSettingsError(lineNumber, QuotedText(line) + " is no [channel] line: the ']' is missing");
        const std::string_view name = line.substr(1, line.size() - 2);
        const auto id = ChannelId::Parse(name);
        if (!id && name != DeviceSection)
            throw ChannelSettingsError(lineNumber, "unknown channel " + QuotedText(name) +
                                                       " (CounterValue0-5, ErrorCounter0-2, Outputs.0-15, "
                                                       "Inputs.0-15, Alarms.0-31, or Device)");
        // Two empty ids compare equal, so a second [Device] is caught here as well.
        for (const Section& earlier : sections_)
            if (earlier.id == id)
                throw ChannelSettingsError(lineNumber, "[" + std::string(name) + "] again: it was first on line " +
                                                           std::to_string(earlier.line));
        sections_.push_back({id, lineNumber, {}});
    }

    void ReadKey(int lineNumber, std::string_view key, std::string_view value)
    {
        if (sections_.empty())
            throw ChannelSettingsError(lineNumber, QuotedText(key) + " before any [channel] line");
        Section& section = sections_.back();
        if (!section.id) {
            ReadDeviceKey(lineNumber, section, key, value);
            return;
        }
        const ChannelId id = *section.id;
        // A copy: the stored setting changes only at the Set below, once the value and the
        // repetition test have passed.
        ChannelSetting setting = settings_.Of(id);
        std::string problem;
        if (key == "name" || key == "unit") {
            std::string& text = key == "name" ? setting.name : setting.unit;
            text = std::string(value);
            problem = ChannelTextProblem(text, key == "name" ? MaxChannelNameLength : MaxChannelUnitLength);
            if (!problem.empty())
                problem = "the " + std::string(key) + " " + problem;
        } else if (key == "scale" || key == "offset") {
            const bool scale = key == "scale";
            // Asked here because ChannelScaleProblem and ChannelOffsetProblem accept a bit's
            // default, so scale=1 under [Outputs.3] would otherwise get through.
            if (id.IsBit())
                throw ChannelSettingsError(lineNumber, id.Text() + " is a bit: it has no " + std::string(key));
            const auto number = ReadNumber(value, problem);
            if (number) {
                (scale ? setting.scale : setting.offset) = *number;
                problem = scale ? ChannelScaleProblem(id, *number) : ChannelOffsetProblem(id, *number);
            }
            if (!problem.empty())
                problem = "the " + std::string(key) + ": " + problem;
        } else if (key == "decimals") {
            // Empty or -1: as many as the scale needs.
            setting.decimals = ChannelSetting::AutomaticDecimals;
            if (!value.empty()) {
                const auto number = ReadNumber(value, problem);
                if (number) {
                    // The bound keeps the cast within int. Anything not whole becomes -2, which
                    // ChannelDecimalsProblem refuses, unlike -1, the automatic value: 2.0 is taken
                    // as 2, 2.5 is refused.
                    const bool whole = *number == std::floor(*number) && std::fabs(*number) < 100;
                    problem = ChannelDecimalsProblem(id, whole ? static_cast<int>(*number) : -2);
                    if (problem.empty())
                        setting.decimals = static_cast<int>(*number);
                }
            }
            if (!problem.empty())
                problem = "the decimals: " + problem;
        } else if (key == "low" || key == "high") {
            // Empty: no such limit.
            std::optional<double>& limit = key == "low" ? setting.low : setting.high;
            limit.reset();
            if (!value.empty())
                limit = ReadNumber(value, problem);
            // The pair is checked as far as it has been read: low=5 alone passes, and a high=3
            // after it is refused on its own line. An unreadable number keeps its own message.
            if (problem.empty())
                problem = ChannelLimitsProblem(id, setting.low, setting.high);
            if (!problem.empty())
                problem = "the " + std::string(key) + " limit: " + problem;
        } else if (key == "shown") {
            if (value != "true" && value != "false")
                problem = "shown is true or false, not " + QuotedText(value);
            setting.shown = value == "true";
        } else {
            throw ChannelSettingsError(lineNumber, "unknown key " + QuotedText(key) +
                                                       " (name, unit, scale, offset, decimals, low, high, shown)");
        }
        if (!problem.empty())
            throw ChannelSettingsError(lineNumber, problem);
        // emplace leaves an existing entry alone, so earlier holds the line of the first
        // occurrence.
        const auto [earlier, added] = section.keys.emplace(std::string(key), lineNumber);
        if (!added)
            throw ChannelSettingsError(lineNumber, std::string(key) + " of [" + id.Text() +
                                                       "] again: it was first on line " +
                                                       std::to_string(earlier->second));
        // Set checks the whole setting again and would throw std::invalid_argument, without a line
        // number; the branches above have already applied the same checks to the fields they
        // change, so that does not happen here.
        settings_.Set(id, setting);
    }

    void ReadDeviceKey(int lineNumber, Section& section, std::string_view key, std::string_view value)
    {
        std::string problem;
        // The setters do the checking; their std::invalid_argument is turned into a message with
        // the line number. The error for an unknown key is a std::runtime_error and passes this
        // catch untouched.
        try {
            if (key == "timeZone") {
                settings_.SetTimeZone(std::string(value));
            } else if (key == "gapSeconds") {
                if (const auto number = ReadNumber(value, problem))
                    settings_.SetGapSeconds(*number);
            } else {
                throw ChannelSettingsError(lineNumber, "unknown key " + QuotedText(key) + " of [Device] (timeZone, gapSeconds)");
            }
        } catch (const std::invalid_argument& error) {
            problem = error.what();
        }
        if (!problem.empty())
            throw ChannelSettingsError(lineNumber, "the " + std::string(key) + ": " + problem);
        // By now a repeated key has already overwritten the setting, which does not matter: the
        // throw ends the reading and the Reader's settings are not returned.
        const auto [earlier, added] = section.keys.emplace(std::string(key), lineNumber);
        if (!added)
            throw ChannelSettingsError(lineNumber, std::string(key) + " of [Device] again: it was first on line " +
                                                       std::to_string(earlier->second));
    }

    ChannelSettings settings_;
    std::vector<Section> sections_;
};

}  // namespace

ChannelSettingsError::ChannelSettingsError(int line, const std::string& why)
    : std::runtime_error("line " + std::to_string(line) + ": " + why), line_(line), why_(why)
{
}

ChannelSettings ReadChannelSettings(std::string_view text)
{
    return Reader().Read(text);
}

ChannelSettings ReadChannelSettingsFile(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = ReadInputFile(path, MaxChannelSettingsFileBytes);
    } catch (const std::exception& error) {
        throw std::runtime_error("Cannot read '" + path.toStdString() + "': " + error.what());
    }
    // Outside the try, so a ChannelSettingsError reaches the caller with its type and line number.
    // The view points into bytes, which outlives the call.
    return ReadChannelSettings(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::string ChannelSettingsText(const ChannelSettings& settings)
{
    const ChannelSetting standard;
    std::string text;
    if (!settings.DeviceDefault()) {
        text += "[" + std::string(DeviceSection) + "]\n";
        if (!settings.TimeZone().empty())
            text += "timeZone=" + settings.TimeZone() + "\n";
        if (settings.GapSeconds() != 0)
            text += "gapSeconds=" + NumberText(settings.GapSeconds()) + "\n";
    }
    for (const ChannelId& id : AllChannels()) {
        const ChannelSetting& setting = settings.Of(id);
        if (setting.IsDefault())
            continue;
        // A blank line between sections, none before the first.
        if (!text.empty())
            text += '\n';
        text += "[" + id.Text() + "]\n";
        if (setting.name != standard.name)
            text += "name=" + setting.name + "\n";
        if (setting.unit != standard.unit)
            text += "unit=" + setting.unit + "\n";
        if (setting.scale != standard.scale)
            text += "scale=" + NumberText(setting.scale) + "\n";
        if (setting.offset != standard.offset)
            text += "offset=" + NumberText(setting.offset) + "\n";
        if (setting.decimals != standard.decimals)
            text += "decimals=" + std::to_string(setting.decimals) + "\n";
        // Tests whether there is a limit, not its value, so a limit of 0 is written.
        if (setting.low)
            text += "low=" + NumberText(*setting.low) + "\n";
        if (setting.high)
            text += "high=" + NumberText(*setting.high) + "\n";
        if (setting.shown != standard.shown)
            text += std::string("shown=") + (setting.shown ? "true" : "false") + "\n";
    }
    return text;
}

void SaveChannelSettingsFile(const QString& path, const ChannelSettings& settings)
{
    // Built in full before SaveAtomically is called, so a failure here leaves the path alone.
    const std::string text = ChannelSettingsText(settings);
    SaveAtomically(path, [&text](QIODevice& file) { return WriteAll(file, text); });
}
