// The life of one download's connection: open, request, no-answer timeout, error, close.
#include "ui/Unit1.h"

#include "download/RequestRange.h"
#include "platform/runtime/IntegerReader.h"
#include "protocol/LoggerTime.h"

void TForm1::bt_connectClick(TObject* /*Sender*/)
{
    bt_connect->SetEnabled(false);
    mm_receive->Clear();
    DataSets.Clear();
    try {
        ClientSocket1->SetAddress(ed_ip->Text());
        ClientSocket1->SetPort(StrToInt(ed_port->Text()));
        ClientSocket1->SetActive(true);
    } catch (...) {
        bt_connect->SetEnabled(true);
        throw;
    }
    // Always a fresh interval: a timer still running after a failed download must not
    // end this one early.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
}

void TForm1::ClientSocket1Connect(TObject* /*Sender*/, TCustomWinSocket* Socket)
{
    receiveFramer_.Clear();
    ReceivePause->SetEnabled(false);
    requestUtcOffset_.reset();

    const RequestRange range = ReadRequestRange(*this);
    const auto request = BuildLoggerRequest(range.startSecs, range.stopSecs);
    requestUtcOffset_ = range.utcOffset;

    StatusBar1->SetSimpleText("Connected");
    ProgressBar1->SetPosition(0);
    Timer1->SetEnabled(true);  // running since the click: the interval goes on
    mm_receive->AddLine("-> send LoggerRequest");
    mm_receive->AddLine("");
    Socket->SendBuf(request.data(), static_cast<int>(ReadU16(request.data(), request.size(), 6)));
}

void TForm1::Timer1Timer(TObject* /*Sender*/)
{
    Timer1->SetEnabled(false);
    StatusBar1->SetSimpleText("Timeout - Connection closed");
    bt_connect->SetEnabled(true);
    ClientSocket1->SetActive(false);
}

void TForm1::StopDownload()
{
    if (!DownloadRunning())
        return;
    Timer1->SetEnabled(false);
    bt_connect->SetEnabled(true);
    ClientSocket1->SetActive(false);  // raises the disconnect handler on a standing connection
    StatusBar1->SetSimpleText("Stopped - Connection closed");
}

bool TForm1::DownloadRunning() const
{
    // Connect is disabled exactly while a download runs.
    return !bt_connect->Enabled();
}

void TForm1::ClientSocket1Error(TObject* /*Sender*/, TCustomWinSocket* /*Socket*/, TErrorEvent /*ErrorEvent*/,
                                int& ErrorCode)
{
    Timer1->SetEnabled(false);
    ErrorCode = 0;  // the status line tells the user; no message box
    bt_connect->SetEnabled(true);
    StatusBar1->SetSimpleText("Error");
    ClientSocket1->SetActive(false);
}

void TForm1::ClientSocket1Disconnect(TObject* /*Sender*/, TCustomWinSocket* Socket)
{
    // A data set that waited to see what follows it is whole, or cut short, now; handled
    // before the status line tells of the end.
    TakeSettledPackets(Socket);
    Timer1->SetEnabled(false);
    bt_connect->SetEnabled(true);
    StatusBar1->SetSimpleText("no Connection");
    ClientSocket1->SetActive(false);
    // The rest of a partial packet will never come.
    ReportCutPacket("connection ended");
    receiveFramer_.Clear();
    ReceivePause->SetEnabled(false);
}
