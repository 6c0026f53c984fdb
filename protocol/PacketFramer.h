#pragma once
// Cuts the logger's byte stream into whole packets. TCP may split or join packets
// anywhere; the framer keeps what has arrived until a packet is complete.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/Packets.h"

class PacketFramer {
public:
    // Appends received bytes.
    void Feed(const uint8_t* data, size_t size);
    // Takes the next whole packet off the stream; false while none is complete.
    // A LoggerDataSet is 72 bytes; any other packet is its PacketLength bytes,
    // at least its 8-byte header.
    bool Next(Packet& packet);
    // Drops a partial packet, as at the end of a connection.
    void Clear();
    // Bytes received but not yet taken as a packet.
    size_t Pending() const;

private:
    // Packets are taken from readPos_ on; the consumed front is dropped now and then,
    // not per packet, so a long stream costs linear time.
    std::vector<uint8_t> buffer_;
    size_t readPos_ = 0;
};
