/*
 * Decides which display settings a channel or device may have, and holds the ones that pass. Each
 * check returns the reason for a refusal as text, empty when there is none. ChannelSettingProblem
 * chains the channel checks and Set turns its answer into an exception, so a stored setting has
 * passed them all; SetTimeZone and SetGapSeconds do the same for the device. Display names and
 * shown values are worked out from the stored settings on each call.
 */
#include "records/ChannelSettings.h"

#include <QString>
#include <QStringDecoder>

#include <cmath>
#include <stdexcept>

#include "records/DisplayZone.h"

// Defined through operator==, so a field left out of that comparison would count as default here
// too, and ChannelSettingsText would drop a channel that differs only in it.
bool ChannelSetting::IsDefault() const
{
    return *this == ChannelSetting();
}

bool ChannelSetting::operator==(const ChannelSetting& other) const
{
    return name == other.name && unit == other.unit && scale == other.scale && offset == other.offset &&
           decimals == other.decimals && shown == other.shown && low == other.low && high == other.high;
}

namespace {

// Characters that break a line or turn the text's direction around where a name is shown
// (a legend, a table's header, a file) though they are not control characters to Qt.
bool BreaksOrTurnsText(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x200E || c == 0x200F || c == 0x061C;
}

// Pads to four hex digits and writes them in capitals: 0x61C becomes U+061C.
std::string CodePointText(char16_t c)
{
    return QStringLiteral("U+%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper().toStdString();
}

}  // namespace

std::string ChannelTextProblem(const std::string& text, int maxLength)
{
    // Stateless makes a multi-byte character cut off at the end of the text an error instead of
    // input still waiting for its rest.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (decoder.hasError())
        return "is not UTF-8 text";
    int length = 0;
    for (const QChar c : decoded) {
        // Control characters all lie in the first plane; a pair of surrogates is one character.
        if (c.category() == QChar::Other_Control)
            return "holds a control character (a line break, a tab)";
        if (c == QChar(0x2028) || c == QChar(0x2029))
            return "holds a line break (" + CodePointText(c.unicode()) + ")";
        if (BreaksOrTurnsText(c.unicode()))
            return "holds a bidirectional control character (" + CodePointText(c.unicode()) + ")";
        if (!c.isLowSurrogate())
            ++length;
    }
    // A tab is already refused above as a control character. Outer blanks would not survive a
    // save, since the file reader trims values.
    const auto blank = [](char c) { return c == ' '; };
    if (!text.empty() && (blank(text.front()) || blank(text.back())))
        return "begins or ends with a blank";
    if (length > maxLength)
        return "is longer than " + std::to_string(maxLength) + " characters";
    return {};
}

std::string ChannelScaleProblem(ChannelId id, double scale)
{
    // A bit passes with scale 1, because ChannelSettingProblem runs this check on bits too and
    // their default must be accepted.
    if (id.IsBit())
        return scale == 1 ? "" : id.Text() + " is a bit: it has no scale";
    if (!std::isfinite(scale) || scale == 0)
        return "a scale is a finite number other than 0";
    return {};
}

std::string ChannelOffsetProblem(ChannelId id, double offset)
{
    if (id.IsBit())
        return offset == 0 ? "" : id.Text() + " is a bit: it has no offset";
    if (!std::isfinite(offset))
        return "an offset is a finite number";
    return {};
}

std::string ChannelDecimalsProblem(ChannelId id, int decimals)
{
    // Comes before the bit test so that a bit's default, automatic, passes.
    if (decimals == ChannelSetting::AutomaticDecimals)
        return {};
    if (id.IsBit())
        return id.Text() + " is a bit: it has no decimals";
    if (decimals < 0 || decimals > ChannelSetting::MaxDecimals)
        return "decimals are 0 to 9, or empty for as many as the scale needs";
    return {};
}

std::string ChannelLimitsProblem(ChannelId id, std::optional<double> low, std::optional<double> high)
{
    if (!low && !high)
        return {};
    if (id.IsBit())
        return id.Text() + " is a bit: it has no limits";
    if ((low && !std::isfinite(*low)) || (high && !std::isfinite(*high)))
        return "a limit is a finite number";
    // Equal limits are refused as well: low 5 with high 5 fails, while either one alone passes.
    if (low && high && !(*low < *high))
        return "the low limit must lie below the high limit";
    return {};
}

std::string ChannelSettingProblem(ChannelId id, const ChannelSetting& setting)
{
    // The text check returns only a predicate, so the subject is put in front: "the name is longer
    // than 64 characters".
    std::string problem = ChannelTextProblem(setting.name, MaxChannelNameLength);
    if (!problem.empty())
        return "the name " + problem;
    problem = ChannelTextProblem(setting.unit, MaxChannelUnitLength);
    if (!problem.empty())
        return "the unit " + problem;
    problem = ChannelScaleProblem(id, setting.scale);
    if (!problem.empty())
        return problem;
    problem = ChannelDecimalsProblem(id, setting.decimals);
    if (!problem.empty())
        return problem;
    problem = ChannelLimitsProblem(id, setting.low, setting.high);
    if (!problem.empty())
        return problem;
    return ChannelOffsetProblem(id, setting.offset);
}

void ChannelSettings::Set(ChannelId id, const ChannelSetting& setting)
{
    // Checked before the assignment, so a refused setting leaves the stored one as it was.
    const std::string problem = ChannelSettingProblem(id, setting);
    if (!problem.empty())
        throw std::invalid_argument(id.Text() + ": " + problem);
    settings_[static_cast<size_t>(id.Ordinal())] = setting;
}

std::string ChannelSettings::DisplayName(ChannelId id) const
{
    const std::string& name = Of(id).name;
    return name.empty() ? id.Text() : name;
}

double ChannelSettings::ShownValue(ChannelId id, uint32_t raw) const
{
    // A uint32_t fits a double exactly. For a bit, Set admits only scale 1 and offset 0, so 0 and
    // 1 come out unchanged.
    const ChannelSetting& setting = Of(id);
    return static_cast<double>(raw) * setting.scale + setting.offset;
}

std::string GapSecondsProblem(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return "the gap is a number of seconds, 0 or more";
    return {};
}

void ChannelSettings::SetTimeZone(const std::string& name)
{
    // Must come first: what OfSetting returns is dereferenced below without a test. An empty name
    // skips that lookup and stays empty, which DeviceDefault counts as unset.
    const std::string problem = DisplayZone::SettingProblem(name);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    // "utc" kept as the zone names itself.
    timeZone_ = name.empty() ? name : DisplayZone::OfSetting(name)->Name().toStdString();
}

void ChannelSettings::SetGapSeconds(double seconds)
{
    const std::string problem = GapSecondsProblem(seconds);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    gapSeconds_ = seconds;
}

bool ChannelSettings::AllDefault() const
{
    if (!DeviceDefault())
        return false;
    for (const ChannelSetting& setting : settings_)
        if (!setting.IsDefault())
            return false;
    return true;
}
