#include "protocol/PacketFramer.h"

#include <algorithm>

namespace {

// Consumed bytes are only moved out of the buffer once they are this many and
// outweigh what is still pending, so each byte is moved a bounded number of times.
constexpr size_t CompactThreshold = 64 * 1024;

}  // namespace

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
    const size_t length = header.PacketType == LoggerDataSetType
                              ? LoggerDataSetSize
                              : std::max<size_t>(header.PacketLength, LoggerHeaderSize);
    if (available < length)
        return false;
    packet.assign(start, start + length);
    readPos_ += length;
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    }
    return true;
}

void PacketFramer::Clear()
{
    buffer_.clear();
    readPos_ = 0;
}

size_t PacketFramer::Pending() const
{
    return buffer_.size() - readPos_;
}
