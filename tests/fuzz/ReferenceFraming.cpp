#include "ReferenceFraming.h"

#include <algorithm>

// The reference is not what is being explored: its branches would only mislead the fuzzer
// about what is new, and tracing its comparisons costs more than the framer's own.
#if defined(__clang__)
#define NOT_EXPLORED __attribute__((no_sanitize("coverage")))
#else
#define NOT_EXPLORED
#endif

namespace {

constexpr size_t HeaderSize = 8;
constexpr size_t DataSetSize = 72;

NOT_EXPLORED size_t U16At(const Bytes& stream, size_t pos)
{
    return stream[pos] | stream[pos + 1] << 8;
}

NOT_EXPLORED bool HonestHeaderAt(const Bytes& stream, size_t pos)
{
    const size_t type = U16At(stream, pos + 4);
    const size_t length = U16At(stream, pos + 6);
    return (type == 481 && length == 20) || (type == 482 && length == 72) || (type == 483 && length == 12);
}

// A data set ends early at the first honest header wholly inside its 72 bytes, unless
// another one follows them, or nothing does where the stream pauses or ends.
NOT_EXPLORED size_t DataSetAt(const Bytes& stream, size_t pos, size_t available, bool streamStops)
{
    if (available < DataSetSize)
        return 0;
    size_t inside = 0;
    for (size_t p = HeaderSize; p + HeaderSize <= DataSetSize && inside == 0; ++p)
        if (HonestHeaderAt(stream, pos + p))
            inside = p;
    if (inside == 0)
        return DataSetSize;
    if (available >= DataSetSize + HeaderSize)
        return HonestHeaderAt(stream, pos + DataSetSize) ? DataSetSize : inside;
    if (!streamStops)
        return 0;
    return available == DataSetSize ? DataSetSize : inside;
}

// The length of the whole packet at `pos` among the bytes before `end`; 0 while incomplete.
// `streamStops`: the stream pauses or ends at `end`.
NOT_EXPLORED size_t WholePacketAt(const Bytes& stream, size_t pos, size_t end, bool streamStops)
{
    const size_t available = end - pos;
    if (available < HeaderSize)
        return 0;
    const size_t type = U16At(stream, pos + 4);
    const size_t declared = U16At(stream, pos + 6);
    if (type == 482)
        return DataSetAt(stream, pos, available, streamStops);
    const bool known = type == 481 || type == 483;
    const size_t fields = type == 481 ? 20 : type == 483 ? 12 : HeaderSize;
    const size_t claim = std::max(declared, fields);
    size_t first = 1;
    size_t last = claim - 1;
    if (known && declared >= fields) {
        first = fields;
        last = claim - HeaderSize;
    } else if (known) {
        first = std::max(declared, HeaderSize);
        last = std::max(fields - HeaderSize, first);
    }
    for (size_t p = first; p <= last; ++p) {
        if (p + HeaderSize > available)
            return 0;
        if (HonestHeaderAt(stream, pos + p))
            return p;
    }
    return available >= claim ? claim : 0;
}

NOT_EXPLORED Bytes Slice(const Bytes& stream, size_t from, size_t to)
{
    return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.begin() + static_cast<std::ptrdiff_t>(to));
}

}  // namespace

NOT_EXPLORED uint32_t Field(const Bytes& packet, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        if (offset + i < packet.size())
            value |= static_cast<uint32_t>(packet[offset + i]) << (8 * i);
    return value;
}

NOT_EXPLORED void ReferenceCuts(const Bytes& stream, const std::vector<size_t>& pauses, std::vector<Cut>& cuts, size_t* leftAtEnd)
{
    size_t pos = 0;
    for (size_t i = 0; i <= pauses.size(); ++i) {
        const size_t end = i < pauses.size() ? pauses[i] : stream.size();
        while (const size_t length = WholePacketAt(stream, pos, end, true)) {
            cuts.push_back({pos, length});
            pos += length;
        }
        if (i == pauses.size()) {
            if (leftAtEnd)
                *leftAtEnd = end - pos;
            break;  // the end of the connection drops a partial packet
        }
        const size_t type = end - pos >= HeaderSize ? U16At(stream, pos + 4) : 0;
        if (type == 481 || type == 483)
            cuts.push_back({pos, end - pos});
        pos = end;
    }
}

NOT_EXPLORED std::vector<Bytes> ReferencePackets(const Bytes& stream, const std::vector<size_t>& pauses, size_t* leftAtEnd)
{
    std::vector<Cut> cuts;
    ReferenceCuts(stream, pauses, cuts, leftAtEnd);
    std::vector<Bytes> packets;
    for (const Cut& cut : cuts)
        packets.push_back(Slice(stream, cut.offset, cut.offset + cut.length));
    return packets;
}
