#include "protocol/PacketFramer.h"

#include <algorithm>

namespace {

// Consumed bytes are only moved out of the buffer once they are this many and
// outweigh what is still pending, so each byte is moved a bounded number of times.
constexpr size_t CompactThreshold = 64 * 1024;

bool IsKnownType(uint16_t type)
{
    return type == LoggerCheckType || type == LoggerDataSetType || type == LoggerNoAccessType;
}

}  // namespace

size_t PacketFieldBytes(uint16_t packetType)
{
    switch (packetType) {
    case LoggerCheckType:
        return 20;
    case LoggerDataSetType:
        return LoggerDataSetSize;
    case LoggerNoAccessType:
        return 12;
    default:
        return LoggerHeaderSize;
    }
}

bool IsHonestLoggerHeader(const uint8_t* header)
{
    const uint16_t type = ReadU16(header, LoggerHeaderSize, 4);
    return IsKnownType(type) && ReadU16(header, LoggerHeaderSize, 6) == PacketFieldBytes(type);
}

void PacketFramer::Feed(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    } else if (readPos_ >= CompactThreshold && readPos_ >= buffer_.size() - readPos_) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(readPos_));
        readPos_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

bool PacketFramer::Next(Packet& packet)
{
    const size_t available = Pending();
    if (available < LoggerHeaderSize)
        return false;
    const uint8_t* start = buffer_.data() + readPos_;
    const LoggerHeader header = ReadLoggerHeader(start, LoggerHeaderSize);
    // The only 482 the logger sends is a data set, whatever its PacketLength says.
    if (header.PacketType == LoggerDataSetType) {
        const size_t length = DataSetLength(available, false);
        if (length == 0)
            return false;
        Take(packet, length);
        return true;
    }
    const size_t fields = PacketFieldBytes(header.PacketType);
    const size_t extent = std::max<size_t>(header.PacketLength, fields);
    // Where a next header may begin. A known kind's own fields come first, and the header
    // must fit in the claim, so an honest packet is never waited on beyond its length; a
    // claim shorter than the fields also allows a header just where the claim ends.
    // Unknown bytes may be stray ones: a header may start right behind their first byte
    // and reach past their claim.
    size_t first = 1;
    size_t last = extent - 1;
    if (IsKnownType(header.PacketType)) {
        if (header.PacketLength >= fields) {
            first = fields;
            last = extent - LoggerHeaderSize;
        } else {
            first = std::max<size_t>(header.PacketLength, LoggerHeaderSize);
            last = std::max(fields - LoggerHeaderSize, first);
        }
    }
    size_t pos = std::max(first, scanned_);
    for (; pos <= last && pos + LoggerHeaderSize <= available; ++pos) {
        if (IsHonestLoggerHeader(start + pos)) {
            Take(packet, pos);
            return true;
        }
    }
    scanned_ = pos;
    if (pos <= last || available < extent)
        return false;
    Take(packet, extent);
    return true;
}

size_t PacketFramer::DataSetLength(size_t available, bool settled)
{
    if (available < LoggerDataSetSize)
        return 0;
    const uint8_t* start = buffer_.data() + readPos_;
    size_t pos = std::max(FirstHeaderInDataSet, scanned_);
    while (pos <= LastHeaderInDataSet && !IsHonestLoggerHeader(start + pos))
        ++pos;
    scanned_ = pos;
    if (pos > LastHeaderInDataSet)
        return LoggerDataSetSize;
    // A header inside: the data set was sent short, unless its values only look like one
    // and the next packet begins right behind its 72 bytes.
    if (available >= LoggerDataSetSize + LoggerHeaderSize)
        return IsHonestLoggerHeader(start + LoggerDataSetSize) ? LoggerDataSetSize : pos;
    if (!settled)
        return 0;
    return available == LoggerDataSetSize ? LoggerDataSetSize : pos;
}

bool PacketFramer::Settle(Packet& packet)
{
    const size_t available = Pending();
    if (PendingDataSet() || available < LoggerDataSetSize ||
        ReadLoggerHeader(buffer_.data() + readPos_, LoggerHeaderSize).PacketType != LoggerDataSetType)
        return Next(packet);
    Take(packet, DataSetLength(available, true));
    return true;
}

bool PacketFramer::TakeStalled(Packet& packet)
{
    if (Settle(packet))
        return true;
    const size_t available = Pending();
    const uint16_t type = available >= LoggerHeaderSize
                              ? ReadLoggerHeader(buffer_.data() + readPos_, LoggerHeaderSize).PacketType
                              : 0;
    if (type != LoggerCheckType && type != LoggerNoAccessType) {
        Clear();
        return false;
    }
    Take(packet, available);
    return true;
}

std::string PacketFramer::PartialPacketText() const
{
    const size_t available = Pending();
    if (available == 0)
        return {};
    auto text = [available](const char* kind, size_t whole) {
        return std::string(kind) + ": " + std::to_string(available) + " of " + std::to_string(whole) + " bytes";
    };
    if (available < LoggerHeaderSize)
        return text("a packet header", LoggerHeaderSize);
    const LoggerHeader header = ReadLoggerHeader(buffer_.data() + readPos_, LoggerHeaderSize);
    const size_t claimed = std::max<size_t>(header.PacketLength, PacketFieldBytes(header.PacketType));
    switch (header.PacketType) {
    case LoggerDataSetType:
        return text("a data set", LoggerDataSetSize);
    case LoggerCheckType:
        return text("a LoggerCheck", claimed);
    case LoggerNoAccessType:
        return text("a LoggerNoAccess", claimed);
    default:
        return {};
    }
}

bool PacketFramer::PendingDataSet() const
{
    const size_t available = Pending();
    return available >= LoggerHeaderSize && available < LoggerDataSetSize &&
           ReadLoggerHeader(buffer_.data() + readPos_, LoggerHeaderSize).PacketType == LoggerDataSetType;
}

void PacketFramer::Take(Packet& packet, size_t length)
{
    const uint8_t* start = buffer_.data() + readPos_;
    packet.assign(start, start + length);
    readPos_ += length;
    scanned_ = 0;
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    }
}

void PacketFramer::Clear()
{
    buffer_.clear();
    readPos_ = 0;
    scanned_ = 0;
}

size_t PacketFramer::Pending() const
{
    return buffer_.size() - readPos_;
}
