// The life of one download's connection: open, request, no-answer timeout, error, close.
#include "ui/Unit1.h"

#include "download/RequestRange.h"
#include "platform/components/SocketErrorCodes.h"
#include "platform/runtime/IntegerReader.h"
#include "protocol/LoggerTime.h"

void TForm1::bt_connectClick(TObject* /*Sender*/)
{
    LoggerDownload::Step step(*Download1);
    // Running before the button says so: whoever watches the button asks the download.
    Download1->Start();
    bt_connect->SetEnabled(false);
    mm_receive->Clear();
    DataSets.Clear();
    // A port that is not a number never reaches the socket; an address or port the socket
    // cannot use fails like a failing connect call.
    DownloadEnding failure = DownloadEnding::Error;
    try {
        ClientSocket1->SetAddress(ed_ip->Text());
        const int port = StrToInt(ed_port->Text());
        failure = DownloadEnding::ConnectionFailed;
        ClientSocket1->SetPort(port);
        ClientSocket1->SetActive(true);
    } catch (const std::exception& error) {
        bt_connect->SetEnabled(true);
        Download1->EndWith(failure, error.what());
        throw;
    }
    // Always a fresh interval: a timer still running after a failed download must not
    // end this one early.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
}

void TForm1::ClientSocket1Connect(TObject* /*Sender*/, TCustomWinSocket* Socket)
{
    LoggerDownload::Step step(*Download1);
    Download1->Connected();
    ReceivePause->SetEnabled(false);

    const RequestRange range = ReadRequestRange(*this);
    const auto request = BuildLoggerRequest(range.startSecs, range.stopSecs);
    Download1->Requested(range.utcOffset);

    StatusBar1->SetSimpleText("Connected");
    ProgressBar1->SetPosition(0);
    Timer1->SetEnabled(true);  // running since the click: the interval goes on
    mm_receive->AddLine("-> send LoggerRequest");
    mm_receive->AddLine("");
    Socket->SendBuf(request.data(), static_cast<int>(ReadU16(request.data(), request.size(), 6)));
}

void TForm1::Timer1Timer(TObject* /*Sender*/)
{
    LoggerDownload::Step step(*Download1);
    Download1->EndWith(DownloadEnding::NoAnswer);
    Timer1->SetEnabled(false);
    StatusBar1->SetSimpleText("Timeout - Connection closed");
    bt_connect->SetEnabled(true);
    ClientSocket1->SetActive(false);
}

void TForm1::StopDownload()
{
    if (!DownloadRunning())
        return;
    LoggerDownload::Step step(*Download1);
    Download1->EndWith(DownloadEnding::StoppedByUser);
    Timer1->SetEnabled(false);
    bt_connect->SetEnabled(true);
    ClientSocket1->SetActive(false);  // raises the disconnect handler on a standing connection
    StatusBar1->SetSimpleText("Stopped - Connection closed");
}

void TForm1::CloseConnection(DownloadEnding why)
{
    LoggerDownload::Step step(*Download1);
    Download1->EndWith(why);
    ClientSocket1->SetActive(false);
    // A connection still being made ends without a handler: the window is left as after one.
    if (!bt_connect->Enabled()) {
        Timer1->SetEnabled(false);
        bt_connect->SetEnabled(true);
    }
}

void TForm1::ClientSocket1Error(TObject* /*Sender*/, TCustomWinSocket* /*Socket*/, TErrorEvent ErrorEvent,
                                int& ErrorCode)
{
    LoggerDownload::Step step(*Download1);
    Download1->EndWith(ErrorEvent == eeConnect && ErrorCode == WsaConnectionRefused ? DownloadEnding::Refused
                                                                              : DownloadEnding::ConnectionFailed,
                       ClientSocket1->LastErrorText());
    Timer1->SetEnabled(false);
    ErrorCode = 0;  // the status line tells the user; no message box
    bt_connect->SetEnabled(true);
    StatusBar1->SetSimpleText("Error");
    ClientSocket1->SetActive(false);
}

void TForm1::ClientSocket1Disconnect(TObject* /*Sender*/, TCustomWinSocket* Socket)
{
    LoggerDownload::Step step(*Download1);
    // A data set that waited to see what follows it is whole, or cut short, now; handled
    // before the status line tells of the end.
    TakeSettledPackets(Socket);
    // Before the connection stood, the attempt failed; after, the logger closed it.
    Download1->EndWith(Download1->State() == DownloadState::Connecting ? DownloadEnding::ConnectionFailed
                                                                       : DownloadEnding::ClosedByLogger);
    Timer1->SetEnabled(false);
    bt_connect->SetEnabled(true);
    StatusBar1->SetSimpleText("no Connection");
    ClientSocket1->SetActive(false);
    // The rest of a partial packet will never come.
    ReportCutPacket("connection ended");
    Download1->Framer().Clear();
    ReceivePause->SetEnabled(false);
}
