// Every way a download ends, each with its final status line, the button enabled again
// and the timer stopped.
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include "support/FormFixture.h"

namespace {

// Tests that look at the state after the end call Download(); those that need their own waits or
// expect an immediate refusal click the button themselves.
class EndingsTest : public FormFixture {};

TEST_F(EndingsTest, DesignedNoAnswerIntervalIsFiveSeconds)
{
    // A form of its own, so that nothing the fixture has set on its form can hide the designed
    // values.
    TForm1 fresh;
    EXPECT_EQ(fresh.Timer1->Interval(), 5000);
    EXPECT_FALSE(fresh.Timer1->Enabled());
}

TEST_F(EndingsTest, TimeoutAfterTheDataOnAConnectionTheLoggerKeepsOpen)
{
    SimulatorOptions options = Logger(2, 0);
    // The logger does not close, so the end has to come from the timer, which is shortened to 300
    // ms.
    options.closeAfterData = false;
    StartSimulator(options);
    form->Timer1->SetInterval(300);
    Download();
    EXPECT_EQ(Status(), "no Connection");
    // Two lines for the request, six for the ready check and 18 per data set: 44 in all.
    EXPECT_EQ(LogLines().size(), 2u + 6 + 2 * 18);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EndingsTest, LoggerClosingEndsTheDownload)
{
    StartSimulator(Logger(1, 0));
    Download();
    // The same status text as after a timeout on an open connection; the two endings cannot be
    // told apart by it.
    EXPECT_EQ(Status(), "no Connection");
}

TEST_F(EndingsTest, RefusedConnectionEndsInError)
{
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. It has to be read before close(), after which
    // serverPort() returns 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    form->ed_port->SetText(std::to_string(port));
    Download();
    EXPECT_EQ(Status(), "Error");
    // A refusal shows in the status line and raises no message. The streamed errors.front() is
    // evaluated only on failure, when the list is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(EndingsTest, TimeoutWhileConnecting)
{
    // A listener whose backlog is full leaves further connection attempts pending.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address was zero-initialised, so the port is 0 and the system picks one; getsockname
    // below reads it back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    // Nothing accepts on this listener, so these connections use up its queue. The vector keeps
    // them alive to the end of the test, since destroying a socket would drop its connection
    // attempt.
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    // Runs the event loop so that the fillers get their places before the form tries to connect.
    Pump(100);

    form->ed_port->SetText(std::to_string(port));
    form->Timer1->SetInterval(300);
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([this] { return form->bt_connect->Enabled(); }));
    // Differs from the "no Connection" of a timeout after the connection was made.
    EXPECT_EQ(Status(), "Timeout - Connection closed");
    EXPECT_FALSE(form->Timer1->Enabled());
    Pump(300);  // the abandoned attempt raises nothing later
    EXPECT_EQ(Status(), "Timeout - Connection closed");
    // No connection came about, so not even the request was logged.
    EXPECT_TRUE(LogLines().empty());
    ::close(listener);
}

TEST_F(EndingsTest, ResetOnAnEstablishedConnection)
{
    SimulatorOptions options = Logger(5, 0);
    // 20 + 144 + 30 = 194 bytes: the third data set breaks off after 30 of its 72 bytes.
    options.resetAfterBytes = 20 + 72 * 2 + 30;  // ready check, two data sets, part of the third
    StartSimulator(options);
    Download();
    EXPECT_EQ(Status(), "no Connection");
    // The data sets that arrived whole are in the log; the partial one is not.
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> receive LoggerDataSet"), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EndingsTest, EmptyAddressIsReportedAndNothingStarts)
{
    form->ed_ip->SetText("");
    form->ed_port->SetText("1");
    form->bt_connect->Click();
    EXPECT_EQ(errors, std::vector<std::string>{"Keine Adresse angegeben."});
    EXPECT_EQ(Status(), "no Connection");
    EXPECT_TRUE(DownloadEnded());
}

TEST_F(EndingsTest, AddressThatIsNoIPv4AddressIsRefusedAtOnce)
{
    // A host name, the broadcast address and a five-part number. The second is well-formed IPv4,
    // yet it is refused like the others.
    for (const char* text : {"logger.example", "255.255.255.255", "1.2.3.4.5"}) {
        SCOPED_TRACE(text);
        // The same form serves all three addresses, so messages of the previous round must go
        // before exactly one is expected.
        errors.clear();
        form->ed_ip->SetText(text);
        form->ed_port->SetText("1");
        form->bt_connect->Click();
        ASSERT_EQ(errors.size(), 1u);
        // Only the beginning and the name of the API call are held; the text between them is left
        // open.
        EXPECT_EQ(errors.front().rfind("Windows-Socket-Fehler: ", 0), 0u);
        EXPECT_NE(errors.front().find("auf API 'connect'"), std::string::npos);
        EXPECT_EQ(Status(), "no Connection");
        EXPECT_TRUE(DownloadEnded());
    }
}

TEST_F(EndingsTest, PortThatIsNoIntegerIsReported)
{
    // The third character is a small letter L, not the digit 1.
    form->ed_port->SetText("49l53");
    form->bt_connect->Click();
    EXPECT_EQ(errors, std::vector<std::string>{"'49l53' ist kein gültiger Integerwert."});
    EXPECT_TRUE(DownloadEnded());
    // Still empty, whereas an empty address leaves "no Connection": a bad port ends the click
    // before the status line is written.
    EXPECT_EQ(Status(), "");
}

TEST_F(EndingsTest, BadFieldsStopTheRequestAndTheTimeoutEndsTheDownload)
{
    // Pairs of an edit that spoils one input and the message it must raise. The date messages
    // repeat the fields as typed, without leading zeros.
    const std::vector<std::pair<std::function<void(TForm1&)>, std::string>> cases{
        {[](TForm1& f) { f.ed_utcoffset->SetText("2.5"); }, "'2.5' ist kein gültiger Integerwert."},
        {[](TForm1& f) {
             // 2011 is no leap year, so 29 February does not exist although each field is in range
             // by itself.
             f.ed_day0->SetText("29");
             f.ed_month0->SetText("2");
             f.ed_year0->SetText("2011");
         },
         "'29.2.2011 0:0:0' ist keine gültige Datums- und Uhrzeitangabe."},
        {[](TForm1& f) { f.ed_hour1->SetText("24"); },
         "'20.5.2010 24:5:9' ist keine gültige Datums- und Uhrzeitangabe."},
    };
    LoggerSimulator& logger = StartSimulator(Logger());
    form->Timer1->SetInterval(300);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        // A new form per case, so that the previous bad field does not linger. It starts with its
        // designed values, which is why address, port, offset and interval are set again.
        form = std::make_unique<TForm1>();
        form->ed_ip->SetText("127.0.0.1");
        form->ed_port->SetText(std::to_string(logger.port()));
        form->ed_utcoffset->SetText("0");
        form->Timer1->SetInterval(300);
        cases[i].first(*form);
        errors.clear();
        form->bt_connect->Click();
        // The fields are read after the connection is made, so the bad one stops the request but
        // not the connection, which then waits for the timeout.
        ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
        EXPECT_EQ(errors, std::vector<std::string>{cases[i].second});
        EXPECT_EQ(Status(), "no Connection");
        EXPECT_TRUE(LogLines().empty());
        // The simulator keeps its sessions across the cases, so case i must bring the count to i +
        // 1. The wait allows for the session being recorded after the form has finished.
        ASSERT_TRUE(WaitUntil([&] { return logger.sessions().size() == static_cast<qsizetype>(i + 1); }));
        // The logger saw a connection but received no request bytes.
        EXPECT_TRUE(logger.sessions().back().request.isEmpty());
    }
}

}  // namespace
