#pragma once
// Cuts the logger's byte stream into whole packets. TCP may split or join packets
// anywhere; the framer keeps what has arrived until a packet is complete.
//
// An honest stream is cut exactly by type and length, however it is chunked. A logger
// whose PacketLength disagrees with the bytes it sent costs at most that packet:
// - a check or refusal is at least the bytes of the fields the client reads (20, 12);
// - a header that an honest logger sends (check of 20, data set of 72, refusal of 12
//   bytes) inside the extent a packet claims ends the packet there: the logger sent
//   less than it claimed and the next packet has begun;
// - when the stream pauses inside a packet, the rest is not coming (TakeStalled).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Packets.h"

// The bytes of a packet kind that hold the fields the client reads: 20 for a check,
// 12 for a refusal, 72 for a data set, the header for anything else.
size_t PacketFieldBytes(uint16_t packetType);

// Whether the 8 bytes at `header` are a header as an honest logger sends it: a check of
// 20 bytes, a data set of 72 or a refusal of 12.
bool IsHonestLoggerHeader(const uint8_t* header);

class PacketFramer {
public:
    // Appends received bytes.
    void Feed(const uint8_t* data, size_t size);
    // Takes the next whole packet off the stream; false while none is complete.
    // A LoggerDataSet is 72 bytes; any other packet is its PacketLength bytes, at least
    // its fields' bytes, ended early by an honest header inside that extent.
    bool Next(Packet& packet);
    // The stream has paused with a packet unfinished: the rest will not come. Takes what
    // arrived of a check or a refusal (8 bytes at least) as that packet; drops a partial
    // data set, an unknown packet or stray bytes. False when nothing is left to handle.
    bool TakeStalled(Packet& packet);
    // What the partial packet at the front is, for a report of its loss: "a data set:
    // 44 of 72 bytes", "a LoggerCheck: 10 of 30 bytes", "a packet header: 5 of 8 bytes";
    // empty for an unknown packet and when nothing is pending.
    std::string PartialPacketText() const;
    // Whether the partial packet at the front is a data set.
    bool PendingDataSet() const;
    // Drops a partial packet, as at the end of a connection.
    void Clear();
    // Bytes received but not yet taken as a packet.
    size_t Pending() const;

private:
    void Take(Packet& packet, size_t length);

    // Packets are taken from readPos_ on; the consumed front is dropped now and then,
    // not per packet, so a long stream costs linear time.
    std::vector<uint8_t> buffer_;
    size_t readPos_ = 0;
    // How far into the front packet headers have been looked for, so a long packet
    // arriving in many pieces is scanned once.
    size_t scanned_ = 0;
};
