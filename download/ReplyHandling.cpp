// Everything the logger sends: the memory check with its echoes, the data request,
// the data sets and the refusal.
#include "ui/Unit1.h"

#include <algorithm>
#include <vector>

#include "download/LogLines.h"
#include "platform/components/Application.h"
#include "platform/runtime/IntegerReader.h"
#include "protocol/LoggerTime.h"
#include "protocol/ValueFormat.h"

namespace {

// The most one read notification takes off the connection (all the socket holds): some
// 3,600 data sets, whose lines are written in a few milliseconds. Fewer, larger slices
// spare a large download the window's repaint between them.
constexpr size_t MaxBytesPerRead = 256 * 1024;

// Re-arms the no-answer timer when the read handler ends, however it ends, but only
// while the connection is still open: a failed download's timer must not outlive it. While
// reads are held the logger is not silent, the client is: the timer waits for the release.
class TimerRearm {
public:
    TimerRearm(TTimer& timer, TClientSocket& socket) : timer_(timer), socket_(socket) {}
    ~TimerRearm()
    {
        if (socket_.Active() && !socket_.ReadsHeld())
            timer_.SetEnabled(true);
    }

private:
    TTimer& timer_;
    TClientSocket& socket_;
};

}  // namespace

void TForm1::ClientSocket1Read(TObject* /*Sender*/, TCustomWinSocket* Socket)
{
    LoggerDownload::Step step(*Download1);
    Timer1->SetEnabled(false);
    TimerRearm rearm(*Timer1, *ClientSocket1);

    // Take what is waiting, up to a bound: TCP may have split or joined the logger's packets.
    // A large download arrives faster than its lines are written; handling it in slices
    // keeps the window responsive, and the socket notifies again while bytes are left.
    // Read into a buffer kept for the purpose: a fresh one would be cleared first every time.
    uint8_t* const chunk = Download1->ReceiveBuffer(MaxBytesPerRead);
    size_t taken = 0;
    while (taken < MaxBytesPerRead) {
        const int waiting = Socket->ReceiveLength();
        if (waiting <= 0)
            break;
        const size_t wanted = std::min(static_cast<size_t>(waiting), MaxBytesPerRead - taken);
        const int received = Socket->ReceiveBuf(chunk + taken, static_cast<int>(wanted));
        if (received <= 0)
            break;
        taken += static_cast<size_t>(received);
    }
    Download1->Framer().Feed(chunk, taken);

    Packet packet;
    while (Download1->Framer().Next(packet))
        HandleReceived(packet, Socket);
    // A packet left unfinished is taken as it stands if the stream pauses now.
    ReceivePause->SetEnabled(false);
    ReceivePause->SetEnabled(Download1->Framer().Pending() > 0 && !ClientSocket1->ReadsHeld());
}

void TForm1::HoldReceiving(bool hold)
{
    if (hold == ClientSocket1->ReadsHeld() || (hold && !ClientSocket1->Active()))
        return;
    ClientSocket1->SetReadsHeld(hold);
    if (hold) {
        // Neither silence nor a pause inside a packet is the logger's while nothing is read.
        Timer1->SetEnabled(false);
        ReceivePause->SetEnabled(false);
        return;
    }
    if (!ClientSocket1->Active())
        return;
    // A fresh interval from the release; the socket notifies a read for what waits.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
    ReceivePause->SetEnabled(Download1->Framer().Pending() > 0);
}

void TForm1::ReceivePaused(TCustomWinSocket* Socket)
{
    // No pause after all: the event loop was held up (a slow archive commit, a long handler)
    // and the rest of the packet waits already, its read notification queued behind this
    // timer. That read goes on with the packet.
    if (Socket->ReceiveLength() > 0) {
        ReceivePause->SetEnabled(true);
        return;
    }
    // A check or refusal is handled with what came; only a data set is lost here. A data
    // set that waited to see what follows it is whole, or cut short, now.
    Packet packet;
    for (;;) {
        if (Download1->Framer().PendingDataSet())
            ReportCutPacket("stream paused");
        if (!Download1->Framer().TakeStalled(packet))
            break;
        HandleReceived(packet, Socket);
    }
}

void TForm1::TakeSettledPackets(TCustomWinSocket* Socket)
{
    Packet packet;
    while (Download1->Framer().Settle(packet))
        HandleReceived(packet, Socket);
}

void TForm1::ReportCutPacket(const char* when)
{
    const std::string what = Download1->Framer().PartialPacketText();
    if (!what.empty() && OnPacketCut)
        OnPacketCut(std::string(when) + " inside " + what);
}

void TForm1::ReportShortDataSet(size_t bytes)
{
    if (OnDataSetCutShort)
        OnDataSetCutShort("a data set cut short: " + std::to_string(bytes) + " of its " +
                          std::to_string(LoggerDataSetSize) + " bytes came before the next packet");
}

void TForm1::HandleReceived(const Packet& packet, TCustomWinSocket* Socket)
{
    // One packet's failure is reported and must not cost the packets behind it. The
    // no-answer interval runs again before the error box, which may stay open for long.
    try {
        HandlePacket(packet, Socket);
    } catch (const std::exception& error) {
        if (ClientSocket1->Active() && !ClientSocket1->ReadsHeld())
            Timer1->SetEnabled(true);
        ReportError(error);
    }
}

void TForm1::HandlePacket(const Packet& packet, TCustomWinSocket* Socket)
{
    switch (ReadLoggerHeader(packet.data(), packet.size()).PacketType) {
    case LoggerCheckType:
        HandleLoggerCheck(packet, Socket);
        break;
    case LoggerDataSetType:
        // Fewer than 72 bytes: the logger sent it short and the next packet began inside it.
        if (packet.size() < LoggerDataSetSize)
            ReportShortDataSet(packet.size());
        else
            HandleLoggerDataSet(packet);
        break;
    case LoggerNoAccessType:
        HandleLoggerNoAccess(packet);
        break;
    default:
        break;  // unknown packets leave no trace
    }
}

void TForm1::HandleLoggerCheck(const Packet& packet, TCustomWinSocket* Socket)
{
    const LoggerCheck check = ReadLoggerCheck(packet.data(), packet.size());
    std::vector<std::string> lines{"-> receive LoggerCheck"};
    AppendLoggerCheckValueLines(check, lines);
    for (const auto& line : lines)
        mm_receive->AddLine(line);

    if (check.LoggerState == LoggerReadyState) {
        const auto request = BuildLoggerDataRequest();
        mm_receive->AddLine("-> send LoggerDataRequest");
        mm_receive->AddLine("");
        Download1->RequestedData();
        Socket->SendBuf(request.data(), static_cast<int>(request.size()));
        return;
    }

    StatusBar1->SetSimpleText("Checking Logger Memory");
    ProgressBar1->SetMax(check.MemorySize);
    ProgressBar1->SetPosition(check.MemoryProgress);
    mm_receive->AddLine("-> send LoggerCheck");
    mm_receive->AddLine("");
    const Packet echo = EchoLoggerCheck(packet);
    Socket->SendBuf(echo.data(), static_cast<int>(echo.size()));
    Download1->Checking(check.MemorySize, check.MemoryProgress);
}

void TForm1::HandleLoggerDataSet(const Packet& packet)
{
    const LoggerDataSet dataSet = ReadLoggerDataSet(packet.data(), packet.size());
    StatusBar1->SetSimpleText("Reading Logger Datasets");
    ProgressBar1->SetMax(dataSet.MaxCount);
    ProgressBar1->SetPosition(dataSet.ProcessCount);

    // A data set that came without a request of this connection is shown with the
    // offset the field holds now.
    int32_t offset = 0;
    if (const auto& requested = Download1->RequestUtcOffset()) {
        offset = *requested;
    } else {
        try {
            offset = StrToInt(ed_utcoffset->Text());
        } catch (...) {
            // The lines before the time are written all the same.
            std::vector<std::string> lines;
            AppendDataSetLogLines(dataSet, 0, lines);
            for (size_t i = 0; i < 3; ++i)
                mm_receive->AddLine(lines[i]);
            throw;
        }
    }
    // The table's row is made once; the log, the archive and whoever else follows take it.
    const DataSetRecord row = DataSetRecord::From(dataSet);
    if (KeepDataSets) {
        // The log refers to the table's row and writes its lines only when it shows them.
        mm_receive->AddLines(dataSetLogLines_, DataSets.Append(row, offset));
    } else if (!mm_receive->DiscardsLines()) {
        std::string text;
        AppendDataSetLogText(dataSet, offset, text);
        mm_receive->AddLinesOf(text);
    }
    Download1->TookDataSet(row, offset);
    if (OnDataSet)
        OnDataSet(dataSet, offset);
}

void TForm1::HandleLoggerNoAccess(const Packet& packet)
{
    const LoggerNoAccess noAccess = ReadLoggerNoAccess(packet.data(), packet.size());
    mm_receive->AddLine("-> receive LoggerNoAccess");
    mm_receive->AddLine("Loggerstate=" + FormatDecimal(noAccess.LoggerState));
    StatusBar1->SetSimpleText("Access Denied");
    Download1->Refused();
}
