// Fuzz target for the stream framing and the packet readers alone, without a window or an
// event loop, so that it runs fast enough to explore the framer's states: arbitrary bytes
// in arbitrary pieces, some followed by a pause, go through protocol/PacketFramer. The
// packets it hands out must be exactly those the framing rules cut from the stream
// (ReferenceFraming), and each must read back as its bytes say.
//
// Input: the stream is taken from the front, the piece sizes and pauses from the back
// (FuzzedDataProvider), so a seed is a plain stream with a byte pair per piece behind it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReferenceFraming.h"
#include "protocol/PacketFramer.h"
#include "protocol/Packets.h"

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "packet framing: %s\n", what.c_str());
    std::abort();
}

// A fixed text, so that a check that holds costs no string.
void Expect(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

// Every field the client reads, read by the packet readers, against the bytes themselves.
void CheckReaders(const Packet& packet)
{
    const uint8_t* data = packet.data();
    const size_t size = packet.size();
    const LoggerHeader header = ReadLoggerHeader(data, size);
    Expect(header.PacketType == Field(packet, 4, 2) && header.PacketLength == Field(packet, 6, 2), "header");
    switch (header.PacketType) {
    case LoggerCheckType: {
        const LoggerCheck check = ReadLoggerCheck(data, size);
        Expect(check.LoggerState == Field(packet, 8, 4) && check.MemorySize == Field(packet, 12, 4) &&
                   check.MemoryProgress == Field(packet, 16, 4),
               "check fields");
        // The echo: PacketLength bytes, those that came unchanged, the rest 0.
        static const uint8_t zeros[65536] = {};
        const Packet echo = EchoLoggerCheck(packet);
        const size_t came = std::min(echo.size(), size);
        Expect(echo.size() == header.PacketLength, "the echo's length is not the check's PacketLength");
        Expect(echo.empty() || (std::memcmp(echo.data(), data, came) == 0 &&
                                std::memcmp(echo.data() + came, zeros, echo.size() - came) == 0),
               "the echo differs from the check's bytes");
        break;
    }
    case LoggerDataSetType: {
        // One cut short is no data set: the client reads nothing of it.
        Expect(size <= LoggerDataSetSize, "a data set of more than 72 bytes");
        if (size < LoggerDataSetSize)
            break;
        const LoggerDataSet set = ReadLoggerDataSet(data, size);
        Expect(set.MaxCount == Field(packet, 8, 4) && set.ProcessCount == Field(packet, 12, 4) &&
                   set.TimeSecs == Field(packet, 16, 4) && set.TimeMSecs == Field(packet, 20, 4) &&
                   set.Outputs == Field(packet, 24, 2) && set.Inputs == Field(packet, 26, 2) &&
                   set.Alarms == Field(packet, 32, 4),
               "data set fields");
        for (size_t i = 0; i < 6; ++i)
            Expect(set.CounterValue[i] == Field(packet, 36 + 4 * i, 4), "counter value");
        for (size_t i = 0; i < 3; ++i)
            Expect(set.ErrorCounter[i] == Field(packet, 60 + 4 * i, 4), "error counter");
        break;
    }
    case LoggerNoAccessType:
        Expect(ReadLoggerNoAccess(data, size).LoggerState == Field(packet, 8, 4), "refusal state");
        break;
    default:
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept from input to input, so that a run spends its time in the framer, not in malloc.
    static Bytes stream;
    static std::vector<size_t> pieceEnds, pauses;
    static std::vector<Cut> cuts;
    stream.clear();
    pieceEnds.clear();
    pauses.clear();
    cuts.clear();

    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        const size_t pieceSize = input.ConsumeIntegralInRange<size_t>(1, 256);
        const bool pause = input.ConsumeIntegralInRange<uint8_t>(0, 7) == 0;
        const size_t at = stream.size();
        stream.resize(at + pieceSize);
        stream.resize(at + input.ConsumeData(stream.data() + at, pieceSize));
        pieceEnds.push_back(stream.size());
        if (pause)
            pauses.push_back(stream.size());
    }
    size_t left = 0;
    ReferenceCuts(stream, pauses, cuts, &left);

    PacketFramer framer;
    Packet packet;
    size_t next = 0;  // the next expected packet
    const auto take = [&](const Packet& taken) {
        if (next == cuts.size())
            Fail("the framer cut more packets than the stream holds (" + std::to_string(cuts.size()) + ")");
        const Cut& cut = cuts[next];
        if (taken.size() != cut.length || std::memcmp(taken.data(), stream.data() + cut.offset, cut.length) != 0)
            Fail("packet " + std::to_string(next) + " differs from the stream's");
        CheckReaders(taken);
        ++next;
    };
    size_t start = 0;
    size_t pause = 0;
    for (const size_t end : pieceEnds) {
        framer.Feed(stream.data() + start, end - start);
        start = end;
        while (framer.Next(packet))
            take(packet);
        if (pause < pauses.size() && pauses[pause] == end) {
            ++pause;
            for (;;) {
                const bool dataSetCut = framer.PendingDataSet();
                if (!framer.TakeStalled(packet))
                    break;
                Expect(!dataSetCut, "a partial data set taken at a pause");
                take(packet);
            }
            Expect(framer.Pending() == 0, "bytes left after a pause");
        }
    }
    // The end of the connection settles what waited to see what follows it.
    while (framer.Settle(packet))
        take(packet);
    if (next != cuts.size())
        Fail("the framer cut " + std::to_string(next) + " packets, the stream holds " + std::to_string(cuts.size()));
    if (framer.Pending() != left)
        Fail(std::to_string(framer.Pending()) + " bytes pending at the end, the stream leaves " + std::to_string(left));
    // The report of a loss names what is left, unless it is of an unknown kind.
    if (left > 0 && left < LoggerHeaderSize)
        Expect(!framer.PartialPacketText().empty(), "a partial header not named");
    Expect(left > 0 || framer.PartialPacketText().empty(), "a loss named with nothing pending");
    framer.Clear();
    Expect(framer.Pending() == 0 && !framer.Next(packet), "Clear left bytes");
    return 0;
}
