#pragma once
// The program's one window: the connection and time-range fields, the Connect button,
// the log, the progress bar and the status line, and the socket and timer of a download.
// The download's handlers live in download/ as members of this class.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/components/ClientSocket.h"
#include "platform/components/Controls.h"
#include "platform/components/Form.h"
#include "platform/components/Memo.h"
#include "platform/components/Timer.h"
#include "download/DataSetLogLines.h"
#include "download/LoggerDownload.h"
#include "protocol/PacketFramer.h"
#include "protocol/Packets.h"
#include "records/DataSetTable.h"

class DataWindows;
class LogMenu;

class TForm1 : public TForm {
public:
    // Creates the controls with their designed values, wires the events, then runs FormCreate.
    TForm1();
    ~TForm1() override;

    // Components, in the order the window declares them. The window owns them all;
    // they are destroyed in reverse order, so the timer goes before the socket.
    std::unique_ptr<TGroupBox> GroupBox1;
    std::unique_ptr<TGroupBox> GroupBox2;
    std::unique_ptr<TEdit> ed_ip;
    std::unique_ptr<TEdit> ed_port;
    std::unique_ptr<TButton> bt_connect;
    std::unique_ptr<TEdit> ed_day0;
    std::unique_ptr<TEdit> ed_month0;
    std::unique_ptr<TEdit> ed_year0;
    std::unique_ptr<TEdit> ed_hour0;
    std::unique_ptr<TEdit> ed_minute0;
    std::unique_ptr<TEdit> ed_second0;
    std::unique_ptr<TEdit> ed_month1;
    std::unique_ptr<TEdit> ed_year1;
    std::unique_ptr<TEdit> ed_hour1;
    std::unique_ptr<TEdit> ed_minute1;
    std::unique_ptr<TEdit> ed_second1;
    std::unique_ptr<TEdit> ed_utcoffset;
    std::unique_ptr<TLabel> Label1;
    std::unique_ptr<TLabel> Label2;
    std::unique_ptr<TLabel> Label3;
    std::unique_ptr<TLabel> Label4;
    std::unique_ptr<TLabel> Label5;
    std::unique_ptr<TLabel> Label6;
    std::unique_ptr<TLabel> Label7;
    std::unique_ptr<TLabel> Label8;
    std::unique_ptr<TLabel> Label9;
    std::unique_ptr<TLabel> Label10;
    std::unique_ptr<TLabel> Label11;
    std::unique_ptr<TEdit> ed_day1;
    std::unique_ptr<TMemo> mm_receive;
    std::unique_ptr<TStatusBar> StatusBar1;
    std::unique_ptr<TProgressBar> ProgressBar1;
    std::unique_ptr<TClientSocket> ClientSocket1;
    std::unique_ptr<TTimer> Timer1;
    // Not part of the designed window: how long the stream may pause inside a packet
    // before the rest of that packet is taken as never coming.
    std::unique_ptr<TTimer> ReceivePause;

    // Window (ui/Unit1.cpp)
    void FormCreate(TObject* Sender);

    // Connection control (download/ConnectionControl.cpp)
    void bt_connectClick(TObject* Sender);
    void ClientSocket1Connect(TObject* Sender, TCustomWinSocket* Socket);
    void ClientSocket1Error(TObject* Sender, TCustomWinSocket* Socket, TErrorEvent ErrorEvent, int& ErrorCode);
    void ClientSocket1Disconnect(TObject* Sender, TCustomWinSocket* Socket);
    void Timer1Timer(TObject* Sender);
    // Ends a running download at once, as the no-answer timeout does, with its own status.
    void StopDownload();
    // From the click on Connect until the download has ended.
    bool DownloadRunning() const { return Download1->Running(); }
    // Closes the connection at once for `why` (a stop signal, say), the status line as the
    // designed close leaves it; a connection still being made is dropped.
    void CloseConnection(DownloadEnding why);

    // Not of the designed window: the download as an object that says what happens (its
    // state, each step and how it ended), for whoever follows it besides the window.
    std::unique_ptr<LoggerDownload> Download1;
    // Where the failures of this window's handlers go: by default the application's error
    // box; a run without a window, or one window of many, takes them itself.
    std::function<void(const std::string& text)> OnError;

    // Reply handling (download/ReplyHandling.cpp)
    void ClientSocket1Read(TObject* Sender, TCustomWinSocket* Socket);
    // The stream paused inside a packet (ReceivePause ran out): what came of it is handled
    // as far as it can be, the rest dropped.
    void ReceivePaused(TCustomWinSocket* Socket);
    // Not of the designed window: stops taking packets off the connection while whoever
    // stores the data sets catches up (TCP holds the logger back), with the no-answer
    // interval stopped; false takes them again with a fresh interval.
    void HoldReceiving(bool hold);

    // The data sets of the current download, cleared with the log on Connect. A run that
    // never looks at them (headless without a chart) sets KeepDataSets to false.
    DataSetTable DataSets;
    bool KeepDataSets = true;

    // Raised for every data set written to the log, with the UTC offset its time was shown
    // at, so that data sets can also be exported.
    std::function<void(const LoggerDataSet& dataSet, int32_t utcOffset)> OnDataSet;

    // The data windows of the downloads and the earlier downloads (ui/DataWindows.cpp).
    std::unique_ptr<DataWindows> DataWindows1;
    // The log's entries to save, export, chart and stop (ui/LogMenu.cpp).
    std::unique_ptr<LogMenu> LogMenu1;

    // Raised when a connection ends, or the stream pauses, inside a packet that the log
    // would have shown: "connection ended inside a data set: 44 of 72 bytes".
    std::function<void(const std::string& what)> OnPacketCut;
    // Raised for a data set the logger sent short, the next packet beginning inside its
    // 72 bytes: it is neither shown nor handed on. "a data set cut short: 60 of its 72
    // bytes came before the next packet".
    std::function<void(const std::string& what)> OnDataSetCutShort;

    // The designed no-answer interval.
    static constexpr int NoAnswerTimeout = 5000;
    // Longer than any gap TCP leaves inside a packet of an honest logger, well below the
    // no-answer interval.
    static constexpr int DefaultReceivePause = 500;

    // Hands a handler's failure to OnError, or to the application's error box.
    void ReportError(const std::exception& error);

private:
    void CreateComponents();
    void WireEvents();

    void HandleReceived(const Packet& packet, TCustomWinSocket* Socket);
    void HandlePacket(const Packet& packet, TCustomWinSocket* Socket);
    void ReportCutPacket(const char* when);
    void ReportShortDataSet(size_t bytes);
    // The stream has ended: takes what the framer held back only to see what follows.
    void TakeSettledPackets(TCustomWinSocket* Socket);
    void HandleLoggerCheck(const Packet& packet, TCustomWinSocket* Socket);
    void HandleLoggerDataSet(const Packet& packet);
    void HandleLoggerNoAccess(const Packet& packet);

    // The log's lines of the kept data sets, written from the table when the log needs them.
    DataSetLogLines dataSetLogLines_{DataSets};
};
