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
// - a data set is cut short the same way, at such a header inside its 72 bytes (from
//   byte 8 to byte 64, so that the header lies wholly inside them), unless its 72 bytes
//   are followed by another such header, or by nothing at all when the stream pauses or
//   ends: a data set's values may hold a header's 8 bytes (a counter at 786915 behind
//   one at 0), and then the next packet begins right at its end. A data set cut short
//   comes out shorter than 72 bytes and is no data set. The one honest stream this
//   misreads is a data set whose values hold such a header, followed by only 1 to 7
//   bytes of the next packet when the stream pauses or ends. A data set short by fewer
//   than 8 bytes is not seen, since the next header reaches past its 72 bytes;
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

// Where a header inside a data set may begin: from behind its own header up to where the
// next header would end with the data set's 72 bytes.
constexpr size_t FirstHeaderInDataSet = LoggerHeaderSize;
constexpr size_t LastHeaderInDataSet = LoggerDataSetSize - LoggerHeaderSize;

class PacketFramer {
public:
    // Appends received bytes.
    void Feed(const uint8_t* data, size_t size);
    // Takes the next whole packet off the stream; false while none is complete.
    // A LoggerDataSet is 72 bytes, or fewer when it was cut short (see above); any other
    // packet is its PacketLength bytes, at least its fields' bytes, ended early by an
    // honest header inside that extent.
    bool Next(Packet& packet);
    // The stream has paused or ended: takes a data set that waited only to see whether the
    // next packet begins right behind it (whole when exactly its 72 bytes are pending, else
    // cut short at the header inside it), then the whole packets behind it. False when
    // nothing more can be taken so; call until then.
    bool Settle(Packet& packet);
    // The stream has paused with a packet unfinished: the rest will not come. Takes what
    // Settle takes, then what arrived of a check or a refusal (8 bytes at least) as that
    // packet; drops a partial data set, an unknown packet or stray bytes. False when
    // nothing is left to handle; call until then.
    bool TakeStalled(Packet& packet);
    // What the partial packet at the front is, for a report of its loss: "a data set:
    // 44 of 72 bytes", "a LoggerCheck: 10 of 30 bytes", "a packet header: 5 of 8 bytes";
    // empty for an unknown packet and when nothing is pending.
    std::string PartialPacketText() const;
    // Whether the partial packet at the front is a data set of fewer than 72 bytes.
    bool PendingDataSet() const;
    // Drops a partial packet, as at the end of a connection.
    void Clear();
    // Bytes received but not yet taken as a packet.
    size_t Pending() const;

private:
    // The length of the data set at the front (72, or where it was cut short); 0 while
    // that is not known yet. `settled`: no more bytes are coming for now.
    size_t DataSetLength(size_t available, bool settled);
    void Take(Packet& packet, size_t length);

    // Packets are taken from readPos_ on; the consumed front is dropped now and then,
    // not per packet, so a long stream costs linear time.
    std::vector<uint8_t> buffer_;
    size_t readPos_ = 0;
    // How far into the front packet headers have been looked for, so a long packet
    // arriving in many pieces is scanned once.
    size_t scanned_ = 0;
};
