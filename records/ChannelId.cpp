#include "records/ChannelId.h"

namespace {

struct KindText {
    ChannelId::Kind kind;
    std::string_view prefix;  // the text before the index
};

constexpr KindText KindTexts[] = {{ChannelId::Kind::Counter, "CounterValue"},
                                  {ChannelId::Kind::ErrorCounter, "ErrorCounter"},
                                  {ChannelId::Kind::Output, "Outputs."},
                                  {ChannelId::Kind::Input, "Inputs."},
                                  {ChannelId::Kind::Alarm, "Alarms."}};

}  // namespace

int ChannelId::CountOf(Kind kind)
{
    switch (kind) {
    case Kind::Counter:
        return 6;
    case Kind::ErrorCounter:
        return 3;
    case Kind::Output:
    case Kind::Input:
        return 16;
    case Kind::Alarm:
        return 32;
    }
    return 0;
}

std::string ChannelId::Text() const
{
    for (const KindText& k : KindTexts)
        if (k.kind == kind)
            return std::string(k.prefix) + std::to_string(index);
    return {};
}

std::optional<ChannelId> ChannelId::Parse(std::string_view text)
{
    for (const KindText& k : KindTexts) {
        if (text.substr(0, k.prefix.size()) != k.prefix)
            continue;
        const std::string_view digits = text.substr(k.prefix.size());
        // One or two digits, "0" alone or without a leading zero: one text per channel.
        if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
            return std::nullopt;
        int index = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            index = index * 10 + (c - '0');
        }
        if (index >= CountOf(k.kind))
            return std::nullopt;
        return ChannelId{k.kind, index};
    }
    return std::nullopt;
}


int ChannelId::Ordinal() const
{
    int before = 0;
    for (const KindText& k : KindTexts) {
        if (k.kind == kind)
            return before + index;
        before += CountOf(k.kind);
    }
    return before;
}

const std::vector<ChannelId>& AllChannels()
{
    static const std::vector<ChannelId> all = [] {
        std::vector<ChannelId> ids;
        for (const KindText& k : KindTexts)
            for (int i = 0; i < ChannelId::CountOf(k.kind); ++i)
                ids.push_back({k.kind, i});
        return ids;
    }();
    return all;
}
