/*
 * Reads a search written in words into a FindExpression, or into an error that says what to write
 * instead. ParseFindExpression sorts the text by its form: a gap by its start, the others by their
 * last words, so that channel names may contain blanks. The parser for that form then finds the
 * channel through Resolve, checks that bits and counters get the keywords meant for them, and
 * fills in the fields its kind uses. Scale, offset and limits are copied out of the settings, so
 * an expression does not follow later changes to them.
 */
#include "records/FindExpression.h"

#include <array>
#include <charconv>
#include <cmath>

// Also quoted in the refusals of an empty text and of one not understood, so a new form has to be
// added here too.
const char* const FindForms =
    "BIT rises|falls|changes (a bit such as Inputs.3, or any bit of Outputs, Inputs or Alarms), "
    "COUNTER above|below NUMBER, COUNTER rate above|below NUMBER/s|min|h|d, COUNTER leaves limits, "
    "or gap > NUMBER s|min|h|d";

namespace {

constexpr const char* ChannelsAccepted =
    "a channel is an id such as CounterValue0, ErrorCounter2, Outputs.3, Inputs.15 or Alarms.31, a group "
    "Outputs, Inputs or Alarms, or a name given in Channels";

struct TimeUnit {
    std::string_view name;
    uint64_t ms;
};
constexpr std::array<TimeUnit, 4> TimeUnits{{{"s", 1000}, {"min", 60000}, {"h", 3600000}, {"d", 86400000}}};

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives a view into the caller's text, not a copy, as LastWord does; the text must outlive what is
// cut from it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text's last word, and what comes before it (trimmed).
std::pair<std::string_view, std::string_view> LastWord(std::string_view text)
{
    // Expects no blank at the end, or the last word comes out empty. "Flow rate above 5" gives
    // "Flow rate above" and "5"; a single word leaves nothing before it.
    size_t at = text.size();
    while (at > 0 && !IsBlank(text[at - 1]))
        --at;
    return {Trim(text.substr(0, at)), text.substr(at)};
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// A plain decimal number ("850", "-2.5", "1e3"), finite; not locale-bound.
std::optional<double> Number(std::string_view text)
{
    double value = 0;
    // std::from_chars does not take a leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // The number must reach the end of the text, so "12abc" is refused. from_chars also reads
    // "inf" and "nan", which the finite test turns away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Points into the constant table, so the result stays valid; null for an unknown name.
const TimeUnit* UnitNamed(std::string_view name)
{
    for (const TimeUnit& unit : TimeUnits)
        if (SameNoCase(unit.name, name))
            return &unit;
    return nullptr;
}

std::string UnitProblem(std::string_view unit)
{
    return (unit.empty() ? std::string("a time unit is missing") : "unknown time unit " + Quoted(unit)) +
           "; write s, min, h or d";
}

// Resolve fills exactly one of the three. Callers look at the error first, then at the group, and
// only then may they dereference the id.
struct Subject {
    std::optional<ChannelId> id;
    const ChannelKindLayout* group = nullptr;
    std::string error;
};

Subject Resolve(std::string_view text, const ChannelSettings& channels)
{
    if (text.empty())
        return {std::nullopt, nullptr, std::string("a channel is missing; ") + ChannelsAccepted};
    // Ids come before names, so an id means its own channel even if the user gave that text to
    // another one as a name.
    if (const auto id = ChannelId::Parse(text))
        return {id, nullptr, {}};
    // A group goes by its stem exactly as written, case included, and only fields made of bits
    // have one.
    for (const ChannelKindLayout& layout : ChannelKinds)
        if (DataSetLayout[layout.field].bits && text == layout.stem)
            return {std::nullopt, &layout, {}};
    // A name as written, else the one name that differs from it only in case.
    for (const bool exact : {true, false}) {
        // With channels named "Pump" and "pump", "Pump" is settled in the exact round, while
        // "PUMP" finds two in the second round and is refused.
        std::vector<ChannelId> named;
        for (const ChannelId& id : AllChannels()) {
            const std::string& name = channels.Of(id).name;
            if (!name.empty() && (exact ? name == text : SameNoCase(name, text)))
                named.push_back(id);
        }
        if (named.size() == 1)
            return {named.front(), nullptr, {}};
        // Two channels with the same name end the search at once. The message lists their ids,
        // which are tried before names and so cannot be ambiguous.
        if (named.size() > 1) {
            std::string ids;
            for (const ChannelId& id : named)
                ids += (ids.empty() ? "" : ", ") + id.Text();
            return {std::nullopt, nullptr,
                    "the name " + Quoted(text) + " is given to " + ids + "; write the channel's id instead"};
        }
    }
    return {std::nullopt, nullptr, "unknown channel " + Quoted(text) + "; " + ChannelsAccepted};
}

FindParse Refused(std::string error)
{
    return {std::nullopt, std::move(error)};
}

FindParse ParseGap(std::string_view rest)
{
    rest = Trim(rest);
    // ParseFindExpression also sends "gap", "gap < 1h" and "gap = 1h" here, so that they get this
    // message and not one about an unknown channel.
    if (rest.empty() || rest.front() != '>' || (rest.size() > 1 && rest[1] == '='))
        return Refused("a gap is found by its length with '>' only, as in gap > 1h");
    rest = Trim(rest.substr(1));
    // The figure ends at the first character that is no digit, point or sign, so "90s" and "90 s"
    // read alike. An exponent is not part of it: "1e3 s" leaves "e3 s" as an unknown unit.
    size_t split = 0;
    while (split < rest.size() && ((rest[split] >= '0' && rest[split] <= '9') || rest[split] == '.' || rest[split] == '+' ||
                                   rest[split] == '-'))
        ++split;
    const std::string_view digits = rest.substr(0, split);
    const std::string_view unit = Trim(rest.substr(split));
    const auto value = Number(digits);
    // Zero is accepted, a negative length is not. With no figure at all, the message quotes the
    // whole rest.
    if (!value || *value < 0)
        return Refused(Quoted(digits.empty() ? rest : digits) + " is not a length of time; write a number and a unit, "
                                                               "as in gap > 1h or gap > 90 s");
    const TimeUnit* named = UnitNamed(unit);
    if (!named)
        return Refused(UnitProblem(unit));
    FindExpression expression;
    expression.kind = FindExpression::Kind::GapLonger;
    // The cap keeps the product within what llround can return in 64 bits. "1.5h" becomes 1.5 x
    // 3600000 = 5400000 ms.
    expression.gapMs = static_cast<uint64_t>(std::llround(std::min(*value * static_cast<double>(named->ms), 1e18)));
    expression.subject = "gap";
    return {expression, {}};
}

FindParse ParseEdge(std::string_view subjectText, FindExpression::Kind kind, std::string_view keyword,
                    const ChannelSettings& channels)
{
    const Subject subject = Resolve(subjectText, channels);
    if (!subject.error.empty())
        return Refused(subject.error);
    FindExpression expression;
    expression.kind = kind;
    if (subject.group) {
        expression.field = subject.group->field;
        // A group takes in its whole field, and the channel stays unset, which is how a group
        // differs from a single bit.
        expression.mask = DataSetValueMaximum(DataSetLayout[subject.group->field].width);
        expression.subject = std::string(subject.group->stem);
        return {expression, {}};
    }
    // The group has returned above and errors before it, so the id is set from here on.
    if (!subject.id->IsBit())
        return Refused(Quoted(subjectText) + " is a counter: " + std::string(keyword) +
                       " takes a bit or a group of bits; a counter takes above, below or rate above");
    expression.channel = subject.id;
    expression.field = ChannelKindOf(subject.id->kind).field;
    // Inputs.3 gives the mask 8. The 1 is unsigned so that bit 31, as in Alarms.31, can be shifted
    // to as well.
    expression.mask = 1u << subject.id->index;
    expression.subject = channels.DisplayName(*subject.id);
    return {expression, {}};
}

FindParse ParseCounter(std::string_view before, std::string_view direction, std::string_view figure,
                       const ChannelSettings& channels)
{
    const bool above = SameNoCase(direction, "above");
    FindExpression expression;
    std::string_view subjectText = before;
    std::string_view number = figure;
    // A slash in the figure makes it a rate. The figure is a single word, so "20/h" must be
    // written without blanks.
    const size_t slash = figure.find('/');
    if (slash != std::string_view::npos) {
        // For "CounterValue0 rate above 20/h", before is "CounterValue0 rate"; it splits into the
        // channel and the word that must be "rate". The number is then "20" and perMs 3600000.
        const auto [channel, rate] = LastWord(before);
        if (!SameNoCase(rate, "rate"))
            return Refused("a figure per time is a rate: write " + std::string(before.empty() ? "COUNTER" : before) +
                           " rate " + std::string(direction) + " " + std::string(figure));
        subjectText = channel;
        number = figure.substr(0, slash);
        const TimeUnit* unit = UnitNamed(figure.substr(slash + 1));
        if (!unit)
            return Refused(UnitProblem(figure.substr(slash + 1)));
        expression.kind = above ? FindExpression::Kind::RateAbove : FindExpression::Kind::RateBelow;
        expression.perMs = unit->ms;
        expression.perUnit = std::string(unit->name);
    } else {
        // "Flow rate above 5" names a channel "Flow rate"; otherwise the time unit is missing.
        if (SameNoCase(LastWord(before).second, "rate") && !Resolve(before, channels).error.empty())
            return Refused("a rate needs a time unit: write COUNTER rate " + std::string(direction) + " " +
                           std::string(figure) + "/h (or /s, /min, /d)");
        // No slash, so it is a plain level; a name that ends in "rate" stays whole in subjectText.
        expression.kind = above ? FindExpression::Kind::Above : FindExpression::Kind::Below;
    }
    // Checked before the channel is looked up, so a text with both wrong is told about the number
    // first.
    const auto limit = Number(number);
    if (!limit)
        return Refused(Quoted(number) + " is not a number");
    const Subject subject = Resolve(subjectText, channels);
    if (!subject.error.empty())
        return Refused(subject.error);
    if (subject.group || subject.id->IsBit())
        return Refused(Quoted(subjectText) + " is a bit: " + std::string(direction) +
                       " takes a counter; a bit takes rises, falls or changes");
    const ChannelSetting& setting = channels.Of(*subject.id);
    expression.channel = subject.id;
    // The limit stays in the unit shown, with scale and offset beside it for turning raw values
    // into that unit. With scale 0.5 and offset 10, a raw 400 is compared as 210.
    expression.limit = *limit;
    expression.scale = setting.scale;
    expression.offset = setting.offset;
    expression.subject = channels.DisplayName(*subject.id);
    return {expression, {}};
}

// "COUNTER leaves limits": the data sets where it goes beyond the limits set in Channels...
FindParse ParseLeaves(std::string_view subjectText, const ChannelSettings& channels)
{
    const Subject subject = Resolve(subjectText, channels);
    if (!subject.error.empty())
        return Refused(subject.error);
    if (subject.group || subject.id->IsBit())
        return Refused(Quoted(subjectText) + " is a bit: leaves limits takes a counter; a bit takes rises, falls or changes");
    const ChannelSetting& setting = channels.Of(*subject.id);
    // One limit is enough; the other then stays unset in the expression. With neither there would
    // be nothing to leave.
    if (!setting.low && !setting.high)
        return Refused(channels.DisplayName(*subject.id) + " has no limits: set its Low or High in Channels... "
                                                           "(low= or high= in the channels file)");
    FindExpression expression;
    expression.kind = FindExpression::Kind::Leaves;
    expression.channel = subject.id;
    expression.scale = setting.scale;
    expression.offset = setting.offset;
    expression.low = setting.low;
    expression.high = setting.high;
    expression.subject = channels.DisplayName(*subject.id);
    return {expression, {}};
}

}  // namespace

FindParse ParseFindExpression(std::string_view text, const ChannelSettings& channels)
{
    text = Trim(text);
    if (text.empty())
        return Refused(std::string("the expression is empty; write ") + FindForms);
    // "gap" and a comparison; "Gap sensor rises" names a channel.
    if (text.size() >= 3 && SameNoCase(text.substr(0, 3), "gap")) {
        const std::string_view rest = Trim(text.substr(3));
        // Only a comparison sign or nothing at all after "gap" makes it a gap. "Gap sensor rises"
        // goes on to the forms below, and "gap>1h" needs no blank.
        if (rest.empty() || rest.front() == '>' || rest.front() == '<' || rest.front() == '=')
            return ParseGap(rest);
    }
    // Taken apart from the right: the last word decides first, then the one before it, and
    // whatever is left is the channel. "Flow rate leaves limits" thus has "Flow rate" as its
    // subject.
    const auto [before, last] = LastWord(text);
    static constexpr std::pair<std::string_view, FindExpression::Kind> edges[] = {
        {"rises", FindExpression::Kind::Rises},
        {"falls", FindExpression::Kind::Falls},
        {"changes", FindExpression::Kind::Changes},
    };
    // A lone "rises" arrives at ParseEdge with no subject, and Resolve then says that a channel is
    // missing.
    for (const auto& [keyword, kind] : edges)
        if (SameNoCase(last, keyword))
            return ParseEdge(before, kind, keyword, channels);
    const auto [subject, direction] = LastWord(before);
    if (SameNoCase(last, "limits") && SameNoCase(direction, "leaves"))
        return ParseLeaves(subject, channels);
    if (SameNoCase(direction, "above") || SameNoCase(direction, "below"))
        return ParseCounter(subject, direction, last, channels);
    return Refused("not understood: " + Quoted(text) + "; write " + FindForms);
}

std::vector<std::string> FindExamples(const ChannelSettings& channels)
{
    // Dereferenced unchecked, so the ids passed in below must be ones that ChannelId::Parse
    // accepts.
    const auto name = [&channels](const char* id) { return channels.DisplayName(*ChannelId::Parse(id)); };
    std::vector<std::string> examples = {
        name("Inputs.3") + " rises",
        name("Outputs.0") + " falls",
        "Alarms changes",
        name("CounterValue1") + " above 850",
        name("CounterValue1") + " below 100",
        name("CounterValue0") + " rate above 20/h",
        "gap > 1h",
    };
    // Leaving the limits, for the first counter that has them.
    for (const ChannelId& id : AllChannels())
        if (!id.IsBit() && (channels.Of(id).low || channels.Of(id).high)) {
            examples.push_back(channels.DisplayName(id) + " leaves limits");
            // One example is enough; with no limits set on any counter, the form is left out of
            // the list.
            break;
        }
    return examples;
}
