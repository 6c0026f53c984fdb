// The client socket against a server of the test's own on 127.0.0.1: the order of its
// events, the silent end of an abandoned attempt, and its immediate failures.
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "EventLoopHelpers.h"
#include "platform/components/ClientSocket.h"

namespace {

class ClientSocketTest : public ErrorBoxTest {
protected:
    void SetUp() override
    {
        ErrorBoxTest::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        client = std::make_unique<TClientSocket>();
        client->SetAddress("127.0.0.1");
        client->SetPort(server.serverPort());
        client->OnConnect = [this](TObject* sender, TCustomWinSocket* socket) {
            EXPECT_EQ(sender, client.get());
            EXPECT_EQ(socket, client->Socket());
            EXPECT_TRUE(client->Active());
            EXPECT_TRUE(socket->Connected());
            events.push_back("connect");
        };
        client->OnRead = [this](TObject*, TCustomWinSocket* socket) {
            char buffer[64];
            const int read = socket->ReceiveBuf(buffer, readSize);
            events.push_back("read " + std::string(buffer, read > 0 ? read : 0));
        };
        client->OnDisconnect = [this](TObject*, TCustomWinSocket*) {
            events.push_back("disconnect");
            activeInDisconnect = client->Active();
        };
        client->OnError = [this](TObject*, TCustomWinSocket*, TErrorEvent event, int& code) {
            events.push_back("error " + std::to_string(event) + " " + std::to_string(code));
            code = codeLeft;
        };
    }

    // Connects and waits until both the client's OnConnect and the server's side are there.
    void Connect()
    {
        client->SetActive(true);
        ASSERT_TRUE(WaitUntil([this] { return !events.empty() && server.hasPendingConnections(); }));
        ASSERT_EQ(events, std::vector<std::string>{"connect"});
        peer = server.nextPendingConnection();
        events.clear();
    }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 ClosedPort()
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    std::unique_ptr<TClientSocket> client;
    std::vector<std::string> events;
    int readSize = 64;
    int codeLeft = 0;
    bool activeInDisconnect = true;
};

TEST_F(ClientSocketTest, ConnectsSendsAndReads)
{
    EXPECT_FALSE(client->Active());
    EXPECT_EQ(client->Port(), static_cast<int>(server.serverPort()));
    client->SetActive(true);
    EXPECT_TRUE(client->Active());  // returns at once, the attempt running
    EXPECT_FALSE(client->Socket()->Connected());
    EXPECT_TRUE(events.empty());
    ASSERT_NO_FATAL_FAILURE(Connect());

    EXPECT_EQ(client->Socket()->SendBuf("hello", 5), 5);
    ASSERT_TRUE(WaitUntil([this] { return peer->bytesAvailable() >= 5; }));
    EXPECT_EQ(peer->readAll(), "hello");

    peer->write("abc");
    ASSERT_TRUE(WaitUntil([this] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"read abc"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientSocketTest, ReceiveThatLeavesDataBehindRaisesOnReadAgain)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    readSize = 2;
    peer->write("abcdefg");
    ASSERT_TRUE(WaitUntil([this] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"read ab", "read cd", "read ef", "read g"}));
    DrainEvents();
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(ClientSocketTest, NotificationWithoutAReceiveIsNotRepeated)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    int reads = 0;
    client->OnRead = [&](TObject*, TCustomWinSocket*) { ++reads; };
    peer->write("x");
    ASSERT_TRUE(WaitUntil([&] { return reads == 1; }));
    DrainEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(client->Socket()->ReceiveLength(), 1);
}

TEST_F(ClientSocketTest, ReceiveCallResults)
{
    char buffer[8];
    EXPECT_EQ(client->Socket()->ReceiveBuf(buffer, 8), 0);  // not connected
    EXPECT_EQ(client->Socket()->SendBuf("x", 1), 0);
    EXPECT_EQ(client->Socket()->ReceiveLength(), 0);
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(client->Socket()->ReceiveBuf(buffer, 8), -1);  // nothing waiting
    EXPECT_EQ(client->Socket()->ReceiveLength(), 0);
}

TEST_F(ClientSocketTest, SetActiveFalseRaisesOnDisconnectInsideTheCallAlreadyInactive)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    client->OnDisconnect = [this](TObject*, TCustomWinSocket* socket) {
        events.push_back("disconnect");
        activeInDisconnect = client->Active();
        client->SetActive(false);  // does nothing here
        // The connection is still open while the handler runs.
        EXPECT_EQ(socket->SendBuf("bye", 3), 3);
    };
    client->SetActive(false);
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    EXPECT_FALSE(activeInDisconnect);
    EXPECT_FALSE(client->Active());
    EXPECT_FALSE(client->Socket()->Connected());

    // The peer gets what was sent, then the close; the client hears nothing more.
    ASSERT_TRUE(WaitUntil([this] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(peer->readAll(), "bye");
    peer->write("late");
    DrainEvents();
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    client->SetActive(false);  // already closed: nothing
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ClientSocketTest, AbandonedAttemptRaisesNothing)
{
    client->SetActive(true);
    client->SetActive(false);
    EXPECT_FALSE(client->Active());
    // The server may still accept the half-made connection; it sees it closed.
    ASSERT_TRUE(WaitUntil([this] { return server.hasPendingConnections(); }));
    peer = server.nextPendingConnection();
    peer->write("data");
    ASSERT_TRUE(WaitUntil([this] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    DrainEvents();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientSocketTest, ClosingInsideOnConnectDropsTheReadsBehindIt)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { server.nextPendingConnection()->write("early"); });
    client->OnConnect = [this](TObject*, TCustomWinSocket*) {
        events.push_back("connect");
        client->SetActive(false);
    };
    client->SetActive(true);
    ASSERT_TRUE(WaitUntil([this] { return !events.empty(); }));
    DrainEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "disconnect"}));
}

TEST_F(ClientSocketTest, PeerCloseRaisesOnDisconnectAfterTheDataBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    readSize = 3;
    peer->write("lastdata");
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([this] { return !events.empty() && events.back() == "disconnect"; }));
    EXPECT_EQ(events, (std::vector<std::string>{"read las", "read tda", "read ta", "disconnect"}));
    EXPECT_FALSE(activeInDisconnect);
    EXPECT_FALSE(client->Active());
    EXPECT_FALSE(client->Socket()->Connected());
    DrainEvents();
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientSocketTest, RefusedConnectionRaisesOnErrorAndEndsTheAttempt)
{
    client->SetPort(ClosedPort());
    client->OnError = [this](TObject*, TCustomWinSocket*, TErrorEvent event, int& code) {
        events.push_back("error " + std::to_string(event) + " " + std::to_string(code));
        code = 0;
        client->SetActive(false);  // as the download does: no OnDisconnect before a connection
    };
    client->SetActive(true);
    ASSERT_TRUE(WaitUntil([this] { return !events.empty(); }));
    DrainEvents();
    EXPECT_EQ(events, std::vector<std::string>{"error " + std::to_string(eeConnect) + " 10061"});
    EXPECT_FALSE(client->Active());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientSocketTest, ErrorCodeLeftNonZeroIsThrownBySocket)
{
    client->SetPort(ClosedPort());
    codeLeft = 12345;
    client->SetActive(true);
    ASSERT_TRUE(WaitUntil([this] { return !errors.empty(); }));
    DrainEvents();
    EXPECT_EQ(events, std::vector<std::string>{"error " + std::to_string(eeConnect) + " 10061"});
    EXPECT_EQ(errors, std::vector<std::string>{"Asynchroner Socket-Fehler 12345."});
    EXPECT_FALSE(client->Active());  // the failed attempt is over even if the handler did not close it

    // The socket can be opened again afterwards.
    client->SetPort(server.serverPort());
    events.clear();
    ASSERT_NO_FATAL_FAILURE(Connect());
}

TEST_F(ClientSocketTest, PortOutsideItsRangeFailsLikeAnUnusableAddressAndReachesNoOtherPort)
{
    // Cut to 16 bits each of these would be the listening server's port (or port 0).
    const int listening = server.serverPort();
    for (const int port : {listening + 65536, listening - 65536, 0, -1, 65536 * 3}) {
        SCOPED_TRACE(port);
        events.clear();
        client->SetPort(port);
        try {
            client->SetActive(true);
            ADD_FAILURE() << "no exception";
        } catch (const ESocketError& error) {
            EXPECT_EQ(error.Message(), "Windows-Socket-Fehler: Die angeforderte Adresse ist in diesem Kontext "
                                       "ung\xC3\xBCltig (10049), auf API 'connect'");
        }
        EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
        EXPECT_FALSE(client->Active());
    }
    DrainEvents();
    EXPECT_FALSE(server.hasPendingConnections());
    // The same socket connects again once the port is one.
    client->SetPort(listening);
    events.clear();
    ASSERT_NO_FATAL_FAILURE(Connect());
}

TEST_F(ClientSocketTest, EmptyAddressRaisesOnDisconnectThenThrows)
{
    client->SetAddress("");
    try {
        client->SetActive(true);
        FAIL() << "no exception";
    } catch (const ESocketError& error) {
        EXPECT_STREQ(error.what(), "Keine Adresse angegeben");
    }
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    EXPECT_FALSE(activeInDisconnect);
    EXPECT_FALSE(client->Active());
}

TEST_F(ClientSocketTest, UnusableAddressRaisesOnDisconnectThenThrowsTheConnectError)
{
    const std::string message =
        "Windows-Socket-Fehler: Die angeforderte Adresse ist in diesem Kontext ungültig (10049), auf API 'connect'";
    // Never looked up as a host name, never connected to.
    for (const std::string address : {"256.1.1.1", "255.255.255.255", "0xFFFFFFFF", "logger.example", "0", "1.2.3.4 "}) {
        SCOPED_TRACE(address);
        events.clear();
        client->SetAddress(address);
        try {
            client->SetActive(true);
            ADD_FAILURE() << "no exception";
        } catch (const ESocketError& error) {
            EXPECT_EQ(error.Message(), message);
        }
        EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
        EXPECT_FALSE(client->Active());
    }
    DrainEvents();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST(ClientSocketGuardTest, TestsEndBeforeConnectingAnywhereButLoopback)
{
    // The test main turns the guard on; the death test's own process has it as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto connectTo = [](const char* address) {
        TClientSocket socket;
        socket.SetPort(49153);
        socket.SetAddress(address);
        socket.SetActive(true);
        std::fprintf(stderr, "attempt started\n");
        std::exit(0);
    };
    EXPECT_DEATH(connectTo("192.0.2.1"), "refusing to connect to 192.0.2.1: only loopback addresses are allowed here");
    EXPECT_EXIT(connectTo("127.0.0.1"), ::testing::ExitedWithCode(0), "attempt started");
}

TEST_F(ClientSocketTest, ThrowingHandlerIsReportedAndTheConnectionGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    client->OnRead = [this](TObject*, TCustomWinSocket* socket) {
        char buffer[16];
        const int read = socket->ReceiveBuf(buffer, sizeof buffer);
        events.push_back("read " + std::string(buffer, read > 0 ? read : 0));
        throw Exception("'" + std::string(buffer, read > 0 ? read : 0) + "' ist kein gültiger Integerwert");
    };
    peer->write("one");
    ASSERT_TRUE(WaitUntil([this] { return events.size() == 1; }));
    peer->write("two");
    ASSERT_TRUE(WaitUntil([this] { return events.size() == 2; }));
    EXPECT_EQ(errors, (std::vector<std::string>{"'one' ist kein gültiger Integerwert.",
                                                "'two' ist kein gültiger Integerwert."}));
    EXPECT_TRUE(client->Active());
}

TEST_F(ClientSocketTest, DestructorRaisesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    peer->write("pending");
    ASSERT_TRUE(WaitUntil([this] { return client->Socket()->ReceiveLength() > 0 || !events.empty(); }));
    events.clear();
    client.reset();
    ASSERT_TRUE(WaitUntil([this] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    DrainEvents();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientSocketTest, DestructorDropsAPendingAttempt)
{
    client->SetActive(true);
    client.reset();
    DrainEvents();
    EXPECT_TRUE(events.empty());
}

}  // namespace
