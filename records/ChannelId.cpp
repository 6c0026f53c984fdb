/*
 * Converts channels to and from their text and their place in one overall order, driven by the
 * ChannelKinds and DataSetLayout tables. Ordinal and AllChannels walk ChannelKinds in the same
 * order, so a valid channel's ordinal is its index in AllChannels.
 */
#include "records/ChannelId.h"

int ChannelId::CountOf(Kind kind)
{
    return ChannelKindOf(kind).count;
}

std::string ChannelId::Text() const
{
    const ChannelKindLayout& layout = ChannelKindOf(kind);
    if (IsBit())
        return std::string(layout.stem) + "." + std::to_string(index);
    // A kind without bits takes consecutive DataSetLayout entries from layout.field on, one per
    // index.
    return std::string(DataSetLayout[layout.field + static_cast<size_t>(index)].name);
}

std::optional<ChannelId> ChannelId::Parse(std::string_view text)
{
    for (const ChannelKindLayout& layout : ChannelKinds) {
        // A bit's stem is followed by a dot: "Outputs.3".
        const bool bits = DataSetLayout[layout.field].bits;
        const size_t prefix = layout.stem.size() + (bits ? 1 : 0);
        if (text.substr(0, layout.stem.size()) != layout.stem || (bits && text.substr(prefix - 1, 1) != "."))
            continue;
        // A matched stem settles the kind: a bad number ends the parse and no later kind is tried.
        const std::string_view digits = text.substr(prefix);
        // One or two digits, "0" alone or without a leading zero: one text per channel.
        if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
            return std::nullopt;
        int index = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            index = index * 10 + (c - '0');
        }
        // Two digits reach 99 at most, so index cannot overflow before this check.
        if (index >= layout.count)
            return std::nullopt;
        return ChannelId{layout.kind, index};
    }
    return std::nullopt;
}

int ChannelId::Ordinal() const
{
    int before = 0;
    for (const ChannelKindLayout& layout : ChannelKinds) {
        if (layout.kind == kind)
            return before + index;
        before += layout.count;
    }
    // A kind absent from the table gets the total channel count, one past the last ordinal.
    return before;
}

const std::vector<ChannelId>& AllChannels()
{
    static const std::vector<ChannelId> all = [] {
        std::vector<ChannelId> ids;
        for (const ChannelKindLayout& layout : ChannelKinds)
            for (int i = 0; i < layout.count; ++i)
                ids.push_back({layout.kind, i});
        return ids;
    }();
    return all;
}
