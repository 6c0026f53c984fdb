// Fuzz target for the receive path: arbitrary bytes, in arbitrary pieces and short
// receives, reach the window's real read handler through a scripted connection.
// Some pieces are followed by a pause in the stream. Whatever arrives, the log must hold
// exactly the data sets the framing rules cut from the stream, once each, in order and
// unchanged, and the client must answer exactly the checks among its packets.
//
// Input: the stream is taken from the front, the piece sizes, pauses and the receive limit
// from the back (FuzzedDataProvider), so a seed is a plain stream with a few bytes behind it.
#include <QApplication>
#include <QtGlobal>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceFraming.h"
#include "tests/support/ScriptedSocket.h"
#include "tests/support/TextLines.h"
#include "download/LogLines.h"
#include "platform/components/Application.h"
#include "platform/runtime/Clock.h"
#include "protocol/LoggerTime.h"
#include "ui/Unit1.h"

namespace {

constexpr int32_t UtcOffset = 2;
constexpr size_t RequestSize = 20;
constexpr size_t DataSetBlockLines = 18;  // the receive line, sixteen values, the empty line

// What a correct client makes of the stream (ReferenceFraming): the log's data sets, the
// checks, and the answers after the request.
struct Expectation {
    std::vector<std::vector<std::string>> dataSetBlocks;  // "-> receive LoggerDataSet" .. ""
    size_t checks = 0;
    Bytes answers;  // echoes and data requests, after the request
};

std::vector<std::string> DataSetBlock(const Bytes& packet)
{
    LoggerDataSet dataSet;
    dataSet.MaxCount = Field(packet, 8, 4);
    dataSet.ProcessCount = Field(packet, 12, 4);
    dataSet.TimeSecs = Field(packet, 16, 4);
    dataSet.TimeMSecs = Field(packet, 20, 4);
    dataSet.Outputs = static_cast<uint16_t>(Field(packet, 24, 2));
    dataSet.Inputs = static_cast<uint16_t>(Field(packet, 26, 2));
    dataSet.Alarms = Field(packet, 32, 4);
    for (size_t i = 0; i < 6; ++i)
        dataSet.CounterValue[i] = Field(packet, 36 + 4 * i, 4);
    for (size_t i = 0; i < 3; ++i)
        dataSet.ErrorCounter[i] = Field(packet, 60 + 4 * i, 4);
    std::vector<std::string> block{"-> receive LoggerDataSet"};
    AppendDataSetValueLines(dataSet, DisplayTime(dataSet.TimeSecs, UtcOffset), block);
    block.emplace_back();
    return block;
}

Expectation Expect(const Bytes& stream, const std::vector<size_t>& pauses)
{
    Expectation expected;
    for (const Bytes& packet : ReferencePackets(stream, pauses)) {
        const size_t type = Field(packet, 4, 2);
        // A data set cut short is reported, never shown.
        if (type == 482 && packet.size() == 72) {
            expected.dataSetBlocks.push_back(DataSetBlock(packet));
        } else if (type == 481) {
            ++expected.checks;
            if (Field(packet, 8, 4) == 4) {
                const uint8_t dataRequest[] = {0, 0, 0, 0, 0xE2, 0x01, 0x08, 0x00};
                expected.answers.insert(expected.answers.end(), std::begin(dataRequest), std::end(dataRequest));
            } else {
                const size_t declared = Field(packet, 6, 2);
                for (size_t i = 0; i < declared; ++i)
                    expected.answers.push_back(i < packet.size() ? packet[i] : 0);
            }
        }
    }
    return expected;
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "receive path: %s\n", what.c_str());
    std::abort();
}

struct Harness {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TForm1> form;
    ScriptedSocket socket;
    std::vector<std::string> errors;
};

Harness* harness = nullptr;

// Delivers what is waiting the way the socket does: one notification, and another after
// each one whose receive took bytes while more are waiting.
void Notify(Harness& h)
{
    while (h.socket.Waiting() > 0) {
        h.socket.TakeReceived();
        h.form->ClientSocket1Read(h.form->ClientSocket1.get(), &h.socket);
        if (!h.socket.TakeReceived())
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_receive_path";
    static char* argv[] = {name, nullptr};
    harness = new Harness;  // lives as long as the process
    harness->app = std::make_unique<QApplication>(argc, argv);
    SetClockSource([] { return TSystemTime{2010, 5, 20, 14, 5, 9, 0}; });
    Application().SetErrorBox(
        [](const std::string&, const std::string& text) { harness->errors.push_back(text); });
    harness->form = std::make_unique<TForm1>();
    harness->form->ed_utcoffset->SetText(std::to_string(UtcOffset));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = *harness;
    TForm1& form = *h.form;
    h.errors.clear();
    h.socket.Reset();
    form.mm_receive->Clear();

    FuzzedDataProvider input(data, size);
    h.socket.SetReceiveLimit(input.ConsumeIntegralInRange<size_t>(0, 100));

    // The connection stands: the real connect handler sends the request.
    form.ClientSocket1Connect(form.ClientSocket1.get(), &h.socket);
    if (h.socket.Sent().size() != RequestSize)
        Fail("the request is not 20 bytes");

    Bytes stream;
    std::vector<size_t> pauses;
    while (input.remaining_bytes() > 0) {
        const size_t pieceSize = input.ConsumeIntegralInRange<size_t>(1, 2000);
        const bool pause = input.ConsumeIntegralInRange<uint8_t>(0, 7) == 0;
        const Bytes piece = input.ConsumeBytes<uint8_t>(pieceSize);
        stream.insert(stream.end(), piece.begin(), piece.end());
        h.socket.Arrive(piece.data(), piece.size());
        Notify(h);
        if (pause) {
            // The stream pauses: what the pause timer would do, without waiting for it.
            form.ReceivePaused(&h.socket);
            pauses.push_back(stream.size());
        }
    }
    // The logger hangs up: whatever is left of a partial packet goes with the connection.
    form.ClientSocket1Disconnect(form.ClientSocket1.get(), &h.socket);
    QCoreApplication::processEvents();

    if (h.socket.Waiting() != 0)
        Fail(std::to_string(h.socket.Waiting()) + " bytes were never received");
    if (!h.errors.empty())
        Fail("error box: " + h.errors.front());

    const Expectation expected = Expect(stream, pauses);
    const std::vector<std::string> lines = SplitLines(form.mm_receive->Text());
    std::vector<std::vector<std::string>> blocks;
    size_t checks = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "-> receive LoggerCheck")
            ++checks;
        if (lines[i] != "-> receive LoggerDataSet")
            continue;
        const size_t end = std::min(lines.size(), i + DataSetBlockLines);
        blocks.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                            lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (blocks.size() != expected.dataSetBlocks.size())
        Fail("the log shows " + std::to_string(blocks.size()) + " data sets, the stream holds " +
             std::to_string(expected.dataSetBlocks.size()) + " whole ones");
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] != expected.dataSetBlocks[i])
            Fail("data set " + std::to_string(i) + " differs from its bytes");
    if (checks != expected.checks)
        Fail("the log shows " + std::to_string(checks) + " checks, the stream holds " +
             std::to_string(expected.checks));
    const Bytes& sent = h.socket.Sent();
    if (!std::equal(sent.begin() + RequestSize, sent.end(), expected.answers.begin(), expected.answers.end()))
        Fail("the answers sent differ from the checks received");
    return 0;
}
