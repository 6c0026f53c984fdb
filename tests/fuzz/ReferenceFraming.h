#pragma once
// How the logger's byte stream must be cut into packets, worked out independently of
// protocol/PacketFramer, for the fuzz targets to compare against.
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Little-endian field of a packet; bytes beyond its end read as 0.
uint32_t Field(const Bytes& packet, size_t offset, size_t width);

// The packets a correct client handles, in order, for `stream` when it pauses after each
// of the offsets `pauses` (ascending) and then ends. A data set (482) is 72 bytes, or ends
// early at the first honest header that lies wholly inside them (from its byte 8 on), unless
// another one begins right behind its 72 bytes or the stream pauses or ends right there. Any
// other packet claims max(PacketLength, the bytes of its fields: 20 for a check, 12 for a
// refusal, 8 otherwise) and ends early where an honest header (481/20, 482/72, 483/12)
// begins inside that claim: for a check or refusal from its fields on (or from its claim on
// when that is shorter, up to the fields), for unknown bytes from their second byte on,
// reaching past the claim. At a pause a partial check or refusal is taken as it stands and
// anything else partial is dropped; at the end a partial packet is dropped, and its size
// goes to `leftAtEnd` when given.
std::vector<Bytes> ReferencePackets(const Bytes& stream, const std::vector<size_t>& pauses,
                                    size_t* leftAtEnd = nullptr);

// The same packets as where they lie in the stream, appended to `cuts` (no copies).
struct Cut {
    size_t offset;
    size_t length;
};
void ReferenceCuts(const Bytes& stream, const std::vector<size_t>& pauses, std::vector<Cut>& cuts,
                   size_t* leftAtEnd = nullptr);
