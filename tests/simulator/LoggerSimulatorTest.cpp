// The simulator over real loopback connections, with a raw socket playing the client.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "simulator/lib/LoggerSimulator.h"

namespace {

// The time of record 0 under the default options. Record n lies at First + n * 60 seconds, and
// there are ten records, 0 to 9.
constexpr quint32 First = 1262304000;

// Reads a little-endian field at a byte offset; the bytes must reach past its end. In the packets
// here the type is at offset 4 and the length at 6.
quint16 u16(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 u32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Builds the 20-byte request: an eight-byte header with type 480 and length 20, the start at
// offset 8, the stop at 12 and four zero bytes. Both bounds are inclusive, so equal bounds on a
// record's time select that one record.
QByteArray request(quint32 start, quint32 stop)
{
    QByteArray bytes = QByteArray::fromHex("00000000e0011400") + QByteArray(12, '\0');
    qToLittleEndian<quint32>(start, bytes.data() + 8);
    qToLittleEndian<quint32>(stop, bytes.data() + 12);
    return bytes;
}

// A bare header of type 482 and length 8. The logger's data sets carry the same type number, so
// direction and length tell the two apart.
const QByteArray DataRequest = QByteArray::fromHex("00000000e2010800");

// Runs the event loop until `done` holds or a few seconds have passed.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 4000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Socket signals are delivered only while an event loop runs. The 2 ms timer ends each
        // short loop, so the condition is looked at again even when no event arrives.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets queued socket events run for a short moment, to show that nothing more arrives.
void settle(int ms = 60)
{
    // A fixed wait can show only that nothing came within this time, so tests first wait for the
    // last expected event and settle afterwards.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A client that frames the logger's packets and, unless told otherwise, answers them as
// the real client must: echo a check that is not ready, ask for the data on a ready one.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        // The handlers are attached before connecting, so early bytes or an early close are not
        // missed. They capture this, so the object has to stay where it is.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { disconnected = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // This blocks without an event loop, yet it can succeed: the system completes the
        // handshake for a listening port before the simulator accepts the connection.
        connected = socket.waitForConnected(3000);
    }

    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Hands the bytes to the system at once; otherwise several sends could gather in the
        // socket's buffer and leave as one piece.
        socket.flush();
    }

    // The check received in full, as the real client sends it back.
    std::function<QByteArray(const QByteArray&)> echoFor = [](const QByteArray& check) {
        // The length comes from the check's own header, so a check of 100 bytes goes back as 100
        // bytes. Tests replace this function to send faulty echoes.
        return check.left(u16(check, 6));
    };
    // Read as each packet arrives: a change affects later packets, not those already received.
    // Tests clear this flag to send the echoes by hand.
    bool answerChecks = true;
    // Cleared by tests that send the data request themselves or hold it back.
    bool answerReady = true;

    QTcpSocket socket;
    bool connected = false;
    bool disconnected = false;
    // TCP may merge several writes into one notification, so tests use this count for lower bounds
    // only.
    int reads = 0;      // readyRead notifications
    QByteArray stream;  // every byte received, in order
    QList<QByteArray> packets;

    // Picks the packets of one type in the order they arrived.
    QList<QByteArray> ofType(quint16 type) const
    {
        QList<QByteArray> list;
        for (const QByteArray& p : packets)
            if (u16(p, 4) == type)
                list << p;
        return list;
    }

private:
    // Cuts the byte stream into packets. One notification may bring part of a packet or several at
    // once, so leftovers wait in m_pending and the loop runs until no complete packet remains.
    // Each packet is stored before it is answered.
    void read()
    {
        const QByteArray bytes = socket.readAll();
        ++reads;
        stream += bytes;
        m_pending += bytes;
        while (m_pending.size() >= 8) {
            const quint16 type = u16(m_pending, 4);
            // A data set counts as 72 bytes whatever its length field says. For other types the
            // length is at least the header's 8 bytes; a field of 0 would remove nothing and the
            // loop would never end.
            const int length = type == 482 ? 72 : std::max<int>(8, u16(m_pending, 6));
            if (m_pending.size() < length)
                return;
            const QByteArray packet = m_pending.left(length);
            m_pending.remove(0, length);
            packets << packet;
            // State 4 at offset 8 means ready; a check in another state asks for an echo. Reading
            // the state needs 12 bytes, which is the shortest check the tests use.
            if (type == 481 && u32(packet, 8) != 4 && answerChecks)
                send(echoFor(packet));
            else if (type == 481 && u32(packet, 8) == 4 && answerReady)
                send(DataRequest);
        }
    }

    QByteArray m_pending;
};

SimulatorOptions localOptions()
{
    SimulatorOptions options;
    // Port 0 lets the system choose a free port, so tests can run side by side and with two
    // simulators at once. The real number comes from port() after the start.
    options.port = 0;
    return options;
}

// A started simulator together with what it signalled. The handlers are attached before start(),
// so no session can end uncounted.
struct Started {
    explicit Started(SimulatorOptions options) : simulator(std::move(options))
    {
        QObject::connect(&simulator, &LoggerSimulator::sessionFinished, [this] { ++finished; });
        QObject::connect(&simulator, &LoggerSimulator::sessionEnded, [this](int index) { ended << index; });
        started = simulator.start();
    }
    LoggerSimulator simulator;
    bool started = false;
    int finished = 0;   // sessionFinished signals seen
    QList<int> ended;  // sessionEnded indexes seen
};

// Returns a copy of the single session's state, which does not change afterwards; call again to
// see progress. With no session yet, or more than one, it returns a default Session, so a wait may
// poll it before the connection has been accepted.
LoggerSimulator::Session onlySession(const LoggerSimulator& simulator)
{
    const QList<LoggerSimulator::Session> sessions = simulator.sessions();
    return sessions.size() == 1 ? sessions.first() : LoggerSimulator::Session{};
}

// Looks for a part of the text, because a problem begins with the number of its connection.
bool containsProblem(const LoggerSimulator& simulator, const char* text)
{
    for (const QString& problem : simulator.problems())
        if (problem.contains(QLatin1String(text)))
            return true;
    return false;
}

std::string problemsText(const LoggerSimulator& simulator)
{
    return simulator.problems().join('\n').toStdString();
}

// --- the conversation of a correct client ---------------------------------------------

class ConversationTest : public ::testing::TestWithParam<int> {};

// Follows one whole conversation: the request, an echo for every check that is not ready, the data
// request on the ready check, then the records. The packets the client saw and the session the
// simulator kept are both checked.
TEST_P(ConversationTest, CorrectClientGetsRisingChecksThenReadyThenTheRecordsInRange)
{
    const int rounds = GetParam();
    SimulatorOptions options = localOptions();
    options.checkRounds = rounds;
    options.memorySize = 900;
    Started s(options);
    ASSERT_TRUE(s.started);

    RawClient client(s.simulator.port());
    ASSERT_TRUE(client.connected);
    // The start lies between record 1 at 60 s and record 2 at 120 s, so record 2 is the first. The
    // stop falls exactly on record 6 and includes it, which makes five records.
    const quint32 start = First + 90, stop = First + 6 * 60;  // records 2 to 6
    client.send(request(start, stop));
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));
    // The client may see the close before the simulator has finished its bookkeeping, so the
    // session is read only after both.
    ASSERT_TRUE(waitFor([&] { return s.finished == 1; }));

    const QList<QByteArray> checks = client.ofType(481);
    // The ready check comes on top of the rounds. With 0 rounds it is the only check, and the loop
    // below, which divides by rounds, does not run.
    ASSERT_EQ(checks.size(), rounds + 1);
    for (int r = 0; r < rounds; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(checks[r].size(), 20);
        EXPECT_EQ(u16(checks[r], 6), 20);
        EXPECT_NE(u32(checks[r], 8), 4u);
        EXPECT_EQ(u32(checks[r], 12), 900u);
        // Progress rises in equal steps up to the memory size at offset 12: three rounds over 900
        // give 300, 600 and 900.
        EXPECT_EQ(u32(checks[r], 16), 900u * (r + 1) / rounds);
    }
    EXPECT_EQ(u32(checks.last(), 8), 4u);
    EXPECT_EQ(u32(checks.last(), 12), 900u);

    const QList<QByteArray> sets = client.ofType(482);
    ASSERT_EQ(sets.size(), 5);
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(u16(sets[n], 6), 72);
        // Offset 8 holds the number of sets in this answer and offset 12 the position in it,
        // counted from 1. The first set is number 1 although it carries record 2.
        EXPECT_EQ(u32(sets[n], 8), 5u);
        EXPECT_EQ(u32(sets[n], 12), quint32(n + 1));
        EXPECT_EQ(u32(sets[n], 16), First + quint32(n + 2) * 60);
    }
    // Compares whole packets, including the bytes that the field checks above leave out.
    EXPECT_EQ(sets, s.simulator.dataSetsFor(start, stop));
    EXPECT_EQ(client.packets.size(), rounds + 1 + 5) << "nothing else was sent";
    EXPECT_EQ(client.packets.mid(rounds + 1), sets) << "the data sets follow the ready check";

    const LoggerSimulator::Session session = onlySession(s.simulator);
    EXPECT_EQ(session.request, request(start, stop));
    EXPECT_EQ(session.startSecs, start);
    EXPECT_EQ(session.stopSecs, stop);
    EXPECT_EQ(session.echoesReceived, rounds);
    EXPECT_EQ(session.checksSent, rounds + 1);
    EXPECT_TRUE(session.dataRequested);
    EXPECT_EQ(session.dataSetsSent, 5);
    // The request has 20 bytes, each echo 20 and the data request 8: three rounds make 88.
    EXPECT_EQ(session.bytesReceived, 20 + 20 * rounds + 8);
    EXPECT_EQ(session.bytesSent, client.stream.size());
    EXPECT_TRUE(session.finished);
    EXPECT_TRUE(session.closedBySimulator);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

INSTANTIATE_TEST_SUITE_P(Rounds, ConversationTest, ::testing::Values(0, 1, 3));

TEST(LoggerSimulator, SendsTheNextCheckOnlyAfterTheEchoAndReadsTheClientInPieces)
{
    Started s(localOptions());
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    ASSERT_TRUE(client.connected);
    // The test now sends the echoes itself and can look at the state between them.
    client.answerChecks = false;

    const QByteArray req = request(First, First + 120);
    for (char byte : req) {  // the request byte by byte
        client.send(QByteArray(1, byte));
        // The pause lets each byte go out and be read separately, so the simulator has to put the
        // request together from pieces.
        settle(2);
    }
    ASSERT_TRUE(waitFor([&] { return client.packets.size() == 1; }));
    settle();
    ASSERT_EQ(client.packets.size(), 1) << "no second check without an echo";

    const QByteArray echo = client.packets[0];
    // Seven bytes end inside the eight-byte header, so not even the length of the echo is
    // complete.
    client.send(echo.left(7));
    settle();
    EXPECT_EQ(client.packets.size(), 1) << "half an echo is no echo";
    client.send(echo.mid(7));
    ASSERT_TRUE(waitFor([&] { return client.packets.size() == 2; }));

    // The second check has already arrived and gets no automatic echo, so it is echoed by hand.
    // The ready check is answered as usual, since answerReady stayed on.
    client.answerChecks = true;
    client.send(client.packets[1]);
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));
    // The range from First to First + 120 holds records 0, 1 and 2.
    EXPECT_EQ(client.ofType(482).size(), 3);
    const LoggerSimulator::Session session = onlySession(s.simulator);
    EXPECT_EQ(session.startSecs, First);
    EXPECT_EQ(session.echoesReceived, 2);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

TEST(LoggerSimulator, LongChecksAreEchoedWhole)
{
    // 12 bytes is a check that ends right after its state field; 100 bytes is longer than a data
    // set.
    for (quint16 length : {quint16(100), quint16(12)}) {
        SCOPED_TRACE(length);
        SimulatorOptions options = localOptions();
        options.checkPacketLength = length;
        Started s(options);
        ASSERT_TRUE(s.started);
        RawClient client(s.simulator.port());
        client.send(request(First, First));
        ASSERT_TRUE(waitFor([&] { return client.disconnected; }));

        const QList<QByteArray> checks = client.ofType(481);
        // By default there are two rounds and the ready check, and the ready check has the chosen
        // length too.
        ASSERT_EQ(checks.size(), 3);
        for (const QByteArray& check : checks) {
            EXPECT_EQ(check.size(), int(length));
            EXPECT_EQ(u16(check, 6), length);
        }
        EXPECT_EQ(onlySession(s.simulator).echoesReceived, 2);
        EXPECT_EQ(client.ofType(482).size(), 1);
        EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
    }
}

// --- chunking and pacing ----------------------------------------------------------------

struct ChunkingCase {
    // Also serves as the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    SimulatorOptions::Chunking chunking;
    int paceMs;
    quint32 seed;
};

// GoogleTest finds this function by its name and prints the case through it; without it a failure
// would show the struct as raw bytes.
void PrintTo(const ChunkingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChunkingTest : public ::testing::TestWithParam<ChunkingCase> {};

// Chunking and pacing may change how the bytes are split into writes but not the bytes themselves.
// The stream is therefore compared with that of a second simulator under default options, and the
// write calls are counted for each mode.
TEST_P(ChunkingTest, DeliversTheSameBytesInTheExpectedNumberOfWrites)
{
    const ChunkingCase& c = GetParam();
    SimulatorOptions options = localOptions();
    options.chunking = c.chunking;
    options.paceMs = c.paceMs;
    options.seed = c.seed;
    Started s(options);
    ASSERT_TRUE(s.started);

    RawClient client(s.simulator.port());
    const quint32 start = First, stop = First + 9 * 60;  // all ten records
    client.send(request(start, stop));
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));

    // The same conversation written whole, from a second simulator.
    Started reference(localOptions());
    ASSERT_TRUE(reference.started);
    RawClient referenceClient(reference.simulator.port());
    referenceClient.send(request(start, stop));
    ASSERT_TRUE(waitFor([&] { return referenceClient.disconnected; }));

    EXPECT_EQ(client.stream, referenceClient.stream);
    EXPECT_EQ(client.ofType(482).size(), 10);
    const LoggerSimulator::Session session = onlySession(s.simulator);
    const int bytes = int(client.stream.size());
    // The simulator waits for the client between phases, so not even the widest merging can join
    // them: four writes is the least.
    const int phases = 4;  // two checks, the ready check, the data sets
    const int packets = 3 + 10;
    switch (c.chunking) {
    case SimulatorOptions::Chunking::Whole:
        // Without pacing the ten data sets go out as one write, giving 4 in all; with pacing each
        // packet has its own write, giving 13.
        EXPECT_EQ(session.writeCalls, c.paceMs > 0 ? packets : phases);
        break;
    case SimulatorOptions::Chunking::AllInOne:
        EXPECT_EQ(session.writeCalls, phases);
        break;
    case SimulatorOptions::Chunking::ByteByByte:
        // Here that is 3 * 20 + 10 * 72 = 780 writes.
        EXPECT_EQ(session.writeCalls, bytes);
        EXPECT_GT(client.reads, packets) << "the client sees packets in pieces";
        break;
    case SimulatorOptions::Chunking::Random:
        // More than 13 writes means that packets were split; fewer than 390 means that the pieces
        // average more than two bytes.
        EXPECT_GT(session.writeCalls, packets);
        EXPECT_LT(session.writeCalls, bytes / 2);
        EXPECT_GT(client.reads, phases) << "the client sees phases in pieces";
        break;
    }
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChunkingTest,
    ::testing::Values(ChunkingCase{"whole", SimulatorOptions::Chunking::Whole, 0, 1},
                      ChunkingCase{"whole_paced", SimulatorOptions::Chunking::Whole, 1, 1},
                      ChunkingCase{"all_in_one_paced", SimulatorOptions::Chunking::AllInOne, 1, 1},
                      ChunkingCase{"byte_by_byte", SimulatorOptions::Chunking::ByteByByte, 0, 1},
                      ChunkingCase{"random_seed_1", SimulatorOptions::Chunking::Random, 0, 1},
                      ChunkingCase{"random_seed_77", SimulatorOptions::Chunking::Random, 0, 77},
                      ChunkingCase{"random_paced", SimulatorOptions::Chunking::Random, 1, 5}),
    [](const ::testing::TestParamInfo<ChunkingCase>& info) { return std::string(info.param.name); });

TEST(LoggerSimulator, HundredThousandDataSetsGoOutInOneWrite)
{
    SimulatorOptions options = localOptions();
    options.recordCount = 100000;
    options.recordIntervalSecs = 1;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    // The widest range there is, so every record is selected whatever its time.
    client.send(request(0, 0xFFFFFFFFu));
    // 100000 sets of 72 bytes are 7.2 million bytes, so the usual limit of 4 seconds is raised.
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }, 20000));

    const QList<QByteArray> sets = client.ofType(482);
    ASSERT_EQ(sets.size(), 100000);
    EXPECT_EQ(u32(sets.last(), 12), 100000u);
    EXPECT_EQ(u32(sets.last(), 16), First + 99999);
    const LoggerSimulator::Session session = onlySession(s.simulator);
    EXPECT_EQ(session.dataSetsSent, 100000);
    // Two checks, the ready check and one write for all the data sets.
    EXPECT_EQ(session.writeCalls, 4);
}

TEST(LoggerSimulator, AClientHangingUpMidStreamEndsTheSession)
{
    SimulatorOptions options = localOptions();
    options.recordCount = 1000;
    // Random pieces spread the stream over many writes, so the client can hang up while data sets
    // are still to be sent.
    options.chunking = SimulatorOptions::Chunking::Random;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(0, 0xFFFFFFFFu));
    ASSERT_TRUE(waitFor([&] { return client.ofType(482).size() >= 5; }));
    // abort() drops the connection at once instead of closing it in order.
    client.socket.abort();
    ASSERT_TRUE(waitFor([&] { return s.finished == 1; }));
    const LoggerSimulator::Session session = onlySession(s.simulator);
    EXPECT_FALSE(session.closedBySimulator);
    EXPECT_LT(session.dataSetsSent, 1000);
    settle();
    // The earlier copy of the session holds the count at the end; a fresh one must show the same
    // after the pause.
    EXPECT_EQ(onlySession(s.simulator).bytesSent, session.bytesSent) << "nothing is written after the end";
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

// --- access denied ------------------------------------------------------------------------

TEST(LoggerSimulator, AccessDeniedAnswersWithNoAccessThenClosesOrKeepsOpen)
{
    for (bool close : {true, false}) {
        SCOPED_TRACE(close);
        SimulatorOptions options = localOptions();
        options.accessDenied = true;
        options.noAccessState = 7;
        options.closeAfterData = close;
        Started s(options);
        ASSERT_TRUE(s.started);
        RawClient client(s.simulator.port());
        client.send(request(First, First + 600));
        ASSERT_TRUE(waitFor([&] { return client.packets.size() == 1; }));
        // Type 483, length 12, and the configured state 7 at offset 8.
        EXPECT_EQ(client.packets[0], QByteArray::fromHex("00000000e3010c0007000000"));

        if (close) {
            ASSERT_TRUE(waitFor([&] { return client.disconnected; }));
        } else {
            settle();
            EXPECT_FALSE(client.disconnected);
            EXPECT_EQ(s.finished, 0);
            // Here the simulator does not hang up, so the client must, or the session would not
            // finish and the wait below would time out.
            client.socket.disconnectFromHost();
        }
        ASSERT_TRUE(waitFor([&] { return s.finished == 1; }));
        const LoggerSimulator::Session session = onlySession(s.simulator);
        EXPECT_EQ(session.closedBySimulator, close);
        EXPECT_EQ(session.checksSent, 0);
        EXPECT_EQ(client.packets.size(), 1);
        EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
    }
}

TEST(LoggerSimulator, KeepOpenLeavesTheConnectionAfterTheLastDataSet)
{
    SimulatorOptions options = localOptions();
    options.closeAfterData = false;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(First, First + 60));
    ASSERT_TRUE(waitFor([&] { return client.ofType(482).size() == 2; }));
    settle();
    EXPECT_FALSE(client.disconnected);
    // Sending the last data set does not finish a session; the end of the connection does.
    EXPECT_FALSE(onlySession(s.simulator).finished);

    client.socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return onlySession(s.simulator).finished; }));
    EXPECT_FALSE(onlySession(s.simulator).closedBySimulator);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

// --- what a faulty client is told ------------------------------------------------------------

TEST(LoggerSimulator, AnEchoThatIsNotByteForByteIsReportedAndEndsTheChecks)
{
    // The first case fails only because the checks carry something other than zero in their first
    // four bytes; with zeros there the rebuilt echo would be correct.
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> echo;
    } cases[] = {
        {"header rebuilt with zero reserved fields",
         [](const QByteArray& check) { return QByteArray(4, '\0') + check.mid(4, 16); }},
        {"one field changed",
         [](const QByteArray& check) {
             QByteArray echo = check.left(20);
             // Offset 16 is the lowest byte of the progress field, so the echo keeps its length
             // and differs in one byte.
             echo[16] = char(echo[16] + 1);
             return echo;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started s(localOptions());
        ASSERT_TRUE(s.started);
        RawClient client(s.simulator.port());
        client.echoFor = c.echo;
        client.send(request(First, First + 600));
        ASSERT_TRUE(waitFor([&] { return !s.simulator.problems().isEmpty(); }));
        settle();
        EXPECT_TRUE(containsProblem(s.simulator, "echo of check 1")) << problemsText(s.simulator);
        EXPECT_EQ(client.packets.size(), 1) << "no further check after a wrong echo";
        EXPECT_EQ(onlySession(s.simulator).echoesReceived, 0);
        // A wrong echo stops the checks, but the simulator leaves the connection open.
        EXPECT_FALSE(client.disconnected);
    }
}

TEST(LoggerSimulator, AnEchoCutShortIsReportedWhenTheConnectionEnds)
{
    SimulatorOptions options = localOptions();
    options.checkPacketLength = 100;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.echoFor = [](const QByteArray& check) { return check.left(72); };  // what fits a 72-byte buffer
    client.send(request(First, First + 600));
    // The request's 20 bytes and 72 of the echo's 100 have arrived; 28 are still missing.
    ASSERT_TRUE(waitFor([&] { return onlySession(s.simulator).bytesReceived == 20 + 72; }));
    settle();
    EXPECT_EQ(client.packets.size(), 1);
    // A short echo looks the same as a slow one, so it becomes a problem only when the connection
    // ends.
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << "the rest of the echo may still come";

    client.socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return s.finished == 1; }));
    EXPECT_TRUE(containsProblem(s.simulator, "connection ended in the middle of a packet")) << problemsText(s.simulator);
}

TEST(LoggerSimulator, AWrongRequestIsReportedAndTheConversationGoesOn)
{
    Started s(localOptions());
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    QByteArray bad = request(First, First + 600);
    // Only the field changes; the request still has 20 bytes, and the simulator reads it as such.
    bad[6] = 24;     // PacketLength
    // Offset 17 is the second byte of the field at 16, so the value is 1 * 256.
    bad[17] = 0x01;  // Reserved2
    client.send(bad);
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));
    EXPECT_TRUE(containsProblem(s.simulator, "PacketLength is 24 instead of 20")) << problemsText(s.simulator);
    EXPECT_TRUE(containsProblem(s.simulator, "Reserved2 is 256 instead of 0")) << problemsText(s.simulator);
    EXPECT_EQ(s.simulator.problems().size(), 2);
    EXPECT_EQ(onlySession(s.simulator).request, bad);
    // The range up to First + 600 reaches past record 9 at 540, so all ten records come in spite
    // of the faults.
    EXPECT_EQ(client.ofType(482).size(), 10);
}

// Each script takes over after the first check has arrived with automatic echoes switched off, and
// then breaks one rule. The test waits for the matching problem text.
TEST(LoggerSimulator, DataRequestFaultsAreReported)
{
    const struct {
        const char* name;
        std::function<void(RawClient&)> script;  // runs once the first check has arrived
        const char* problem;
    } cases[] = {
        {"data request instead of the first echo", [](RawClient& c) { c.send(DataRequest); },
         "data request before the ready check"},
        {"data request with a reserved field set",
         [](RawClient& c) {
             c.answerChecks = true;
             // Holds back the correct data request, so the altered one is the first the simulator
             // sees.
             c.answerReady = false;
             c.send(c.packets[0].left(20));
             // Two checks and the ready check; a data request sent earlier would be reported for
             // coming too soon instead.
             waitFor([&] { return c.ofType(481).size() == 3; });
             c.send(QByteArray::fromHex("00000100e2010800"));
         },
         "data request is 00 00 01 00 e2 01 08 00 instead of 00 00 00 00 e2 01 08 00"},
        {"a second data request",
         [](RawClient& c) {
             c.answerChecks = true;
             c.send(c.packets[0].left(20));
             // Ten data sets show that the first data request has been served, so the next one is
             // clearly a second.
             waitFor([&] { return c.ofType(482).size() == 10; });
             c.send(DataRequest);
         },
         "a second data request"},
        {"bytes no client packet begins with", [](RawClient& c) { c.send("hello, logger"); }, "unexpected bytes"},
        {"an echo when no check waits for one",
         [](RawClient& c) {
             c.answerChecks = true;
             c.send(c.packets[0].left(20));
             // Once the data sets are there, all checks are settled and a late echo has nothing to
             // match.
             waitFor([&] { return c.ofType(482).size() == 10; });
             c.send(c.packets[0].left(20));
         },
         "a check came back that was not sent or not waiting for an echo"},
        {"a duplicate echo", [](RawClient& c) {
             // The first copy answers check 1 and brings on check 2; the second copy is then
             // compared with check 2, whose progress is different.
             c.send(c.packets[0].left(20));
             c.send(c.packets[0].left(20));
         },
         "echo of check 2 differs"},
        {"a second request", [](RawClient& c) { c.send(request(1, 2)); }, "a second request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorOptions options = localOptions();
        // Some scripts send their faulty bytes after the data, so the connection has to stay open.
        options.closeAfterData = false;
        Started s(options);
        ASSERT_TRUE(s.started);
        RawClient client(s.simulator.port());
        client.answerChecks = false;
        client.send(request(First, First + 600));
        ASSERT_TRUE(waitFor([&] { return client.packets.size() == 1; }));
        c.script(client);
        ASSERT_TRUE(waitFor([&] { return containsProblem(s.simulator, c.problem); })) << problemsText(s.simulator);
        // Problem texts count connections from 1, whereas sessionEnded counts them from 0.
        EXPECT_TRUE(s.simulator.problems().first().startsWith(QLatin1String("connection 1: ")));
    }
}

// --- odd packets and faults of the logger ------------------------------------------------------

TEST(LoggerSimulator, UnknownPacketsComeBeforeTheDataSets)
{
    SimulatorOptions options = localOptions();
    options.unknownPacketsBeforeData = 3;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(First, First + 60));
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));

    // Two checks and the ready check, three unknown packets, two data sets. The unknown ones
    // therefore have indexes 3 to 5.
    ASSERT_EQ(client.packets.size(), 3 + 3 + 2);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(u16(client.packets[i], 4), 999);
        EXPECT_EQ(client.packets[i].size(), 12);
    }
    EXPECT_EQ(client.packets.mid(6), s.simulator.dataSetsFor(First, First + 60));
    // Unknown packets do not count as data sets.
    EXPECT_EQ(onlySession(s.simulator).dataSetsSent, 2);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

TEST(LoggerSimulator, DataSetsBeforeTheDataRequest)
{
    SimulatorOptions options = localOptions();
    options.dataSetsBeforeRequest = true;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    // The client keeps silent on the ready check, so data sets that arrive now were sent without a
    // request.
    client.answerReady = false;
    client.send(request(First, First + 120));
    ASSERT_TRUE(waitFor([&] { return client.ofType(482).size() == 3; }));
    settle();
    EXPECT_FALSE(client.disconnected) << "the data request is still awaited";

    client.send(DataRequest);
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));
    // The late data request completes the conversation and lets the simulator close, but repeats
    // nothing.
    EXPECT_EQ(client.ofType(482).size(), 3) << "the data request brings no second stream";
    EXPECT_TRUE(onlySession(s.simulator).dataRequested);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

TEST(LoggerSimulator, ExtraPacketsFollowTheFirstEcho)
{
    SimulatorOptions options = localOptions();
    const QByteArray odd = QByteArray::fromHex("00000000e7030900ab");  // type 999, 9 bytes
    QByteArray extraCheck = QByteArray::fromHex("00000000e1011400") + QByteArray(12, '\0');
    // State 2 is not 4, so the client's read() echoes this packet like a regular check.
    extraCheck[8] = 2;  // a check that is not ready: the client echoes it
    options.extraPackets = {odd, extraCheck};
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(First, First));
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));

    ASSERT_GE(client.packets.size(), 4);
    EXPECT_EQ(client.packets[1], odd);
    EXPECT_EQ(client.packets[2], extraCheck);
    // In the second of two rounds the progress reaches the full memory size, which is 1000 by
    // default.
    EXPECT_EQ(u32(client.packets[3], 16), 1000u) << "the second round's check comes after them";
    const LoggerSimulator::Session session = onlySession(s.simulator);
    // Both regular checks and the extra one came back.
    EXPECT_EQ(session.echoesReceived, 3);
    EXPECT_EQ(session.dataSetsSent, 1);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

TEST(LoggerSimulator, StopsAnsweringAfterTheGivenNumberOfEchoes)
{
    SimulatorOptions options = localOptions();
    options.checkRounds = 3;
    // With a limit of 1 the first echo still brings check 2; after the second echo the simulator
    // falls silent, so neither the third check nor the ready check follows.
    options.stopAnsweringAfterChecks = 1;
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(First, First + 600));
    ASSERT_TRUE(waitFor([&] { return onlySession(s.simulator).echoesReceived == 2; }));
    // Both echoes are in by now, so a further check would arrive during this pause.
    settle();
    EXPECT_EQ(client.packets.size(), 2);
    EXPECT_FALSE(client.disconnected);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

// A plain non-blocking socket tells a reset from an orderly close, which QTcpSocket does not.
struct PlainReadResult {
    QByteArray bytes;
    int endErrno = -1;  // 0: orderly close, else the errno that ended the reads
};

// Connects, sends the bytes and collects what comes back until the connection ends. If connecting
// or sending fails, or the end does not come before waitFor gives up, endErrno stays -1 and
// matches neither kind of end.
PlainReadResult readUntilEnd(quint16 port, const QByteArray& toSend)
{
    PlainReadResult result;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket still blocks here, which works because the system completes the handshake without
    // the simulator. It is made non-blocking afterwards, so that reading cannot hold up the event
    // loop the simulator needs.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::send(fd, toSend.constData(), size_t(toSend.size()), 0) != toSend.size()) {
        ::close(fd);
        return result;
    }
    // Each poll reads at most 256 bytes and returns false after data, so the loop goes on until
    // recv reports the end.
    waitFor([&] {
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            result.bytes.append(buffer, int(n));
            return false;
        }
        if (n == 0) {
            result.endErrno = 0;
            return true;
        }
        // Nothing has arrived yet, which is not an end; any other error is.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        result.endErrno = errno;
        return true;
    });
    ::close(fd);
    return result;
}

TEST(LoggerSimulator, ByteBudgetEndsTheConnectionByResetOrClose)
{
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        SimulatorOptions options = localOptions();
        (reset ? options.resetAfterBytes : options.closeAfterBytes) = 15;  // within the first check
        Started s(options);
        ASSERT_TRUE(s.started);

        const PlainReadResult read = readUntilEnd(s.simulator.port(), request(First, First + 600));
        EXPECT_EQ(read.bytes.size(), 15);
        // A reset reaches the reader as ECONNRESET, an orderly close as a read of 0 bytes.
        EXPECT_EQ(read.endErrno, reset ? ECONNRESET : 0);
        ASSERT_TRUE(waitFor([&] { return s.finished == 1; }));
        const LoggerSimulator::Session session = onlySession(s.simulator);
        EXPECT_EQ(session.bytesSent, 15);
        EXPECT_TRUE(session.closedBySimulator);
    }
}

TEST(LoggerSimulator, ByteBudgetCutsTheDataStreamBetweenDataSets)
{
    SimulatorOptions options = localOptions();
    // That is 60 + 144 + 30 = 234 bytes.
    options.closeAfterBytes = 3 * 20 + 2 * 72 + 30;  // checks, two data sets and part of the third
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(First, First + 600));
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));
    EXPECT_EQ(client.stream.size(), options.closeAfterBytes);
    // The 30 bytes of the third set count in the stream but do not make a packet for the client.
    EXPECT_EQ(client.ofType(482).size(), 2);
    // A data set that was cut off is not counted as sent.
    EXPECT_EQ(onlySession(s.simulator).dataSetsSent, 2);
}

TEST(LoggerSimulator, ADataSetSentShortHasTheNextRightBehindItsFirstBytes)
{
    SimulatorOptions options = localOptions();
    options.shortDataSet = 2;
    // 12 of the set's 72 bytes are left out.
    options.shortDataSetBytes = 60;
    options.paceMs = 5;  // one write per packet: the short one's end is a packet's end
    Started s(options);
    ASSERT_TRUE(s.started);
    RawClient client(s.simulator.port());
    client.send(request(First, First + 180));
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));

    const QList<QByteArray> sets = s.simulator.dataSetsFor(First, First + 180);
    ASSERT_EQ(sets.size(), 4);
    // The client frames data sets at 72 bytes, so from the short one on its packets are out of
    // step. The raw stream is compared instead.
    const QByteArray expected = sets[0] + sets[1].left(60) + sets[2] + sets[3];
    EXPECT_EQ(client.stream.right(expected.size()), expected);
    // Three checks of 20 bytes, then 4 * 72 - 12 = 276 bytes of data sets.
    EXPECT_EQ(client.stream.size(), 3 * 20 + expected.size());
    // Unlike a set cut off by a byte budget, one sent short on purpose counts as sent.
    EXPECT_EQ(onlySession(s.simulator).dataSetsSent, 4);
    EXPECT_TRUE(s.simulator.problems().isEmpty()) << problemsText(s.simulator);
}

// --- several connections ------------------------------------------------------------------------

TEST(LoggerSimulator, EachConnectionIsASessionOfItsOwn)
{
    Started s(localOptions());
    ASSERT_TRUE(s.started);
    {
        // The block destroys the first client before the second connects, so the sessions follow
        // one another.
        RawClient first(s.simulator.port());
        first.send(request(First, First + 60));
        ASSERT_TRUE(waitFor([&] { return first.disconnected; }));
    }
    {
        RawClient second(s.simulator.port());
        QByteArray bad = request(First + 120, First + 120);
        // Sets the first byte of the header, which the simulator reports as Reserved0.
        bad[0] = 1;
        second.send(bad);
        ASSERT_TRUE(waitFor([&] { return second.disconnected; }));
    }
    ASSERT_TRUE(waitFor([&] { return s.ended.size() == 2; }));
    EXPECT_EQ(s.ended, (QList<int>{0, 1}));

    const QList<LoggerSimulator::Session> sessions = s.simulator.sessions();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].dataSetsSent, 2);
    EXPECT_EQ(sessions[1].dataSetsSent, 1);
    EXPECT_EQ(sessions[1].startSecs, First + 120);
    // Problems are kept in one list for all connections; the first client added none.
    ASSERT_EQ(s.simulator.problems().size(), 1);
    EXPECT_TRUE(s.simulator.problems()[0].startsWith(QLatin1String("connection 2: request Reserved0")))
        << problemsText(s.simulator);
}

TEST(LoggerSimulator, StopAbortsOpenConnectionsAndRefusesNewOnes)
{
    SimulatorOptions options = localOptions();
    // Without this the simulator would close after the data, and stop() would find no open
    // connection.
    options.closeAfterData = false;
    Started s(options);
    ASSERT_TRUE(s.started);
    // Noted before stop(), because the late connection below has to try the same port.
    const quint16 port = s.simulator.port();
    ASSERT_NE(port, 0);
    RawClient client(port);
    client.send(request(First, First));
    ASSERT_TRUE(waitFor([&] { return client.ofType(482).size() == 1; }));

    s.simulator.stop();
    // The session is finished as soon as stop() returns, with no event loop run in between; the
    // client learns of it only once its own events run.
    EXPECT_TRUE(onlySession(s.simulator).finished);
    ASSERT_TRUE(waitFor([&] { return client.disconnected; }));

    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    // With the listening socket gone, the system refuses the connection.
    EXPECT_FALSE(late.waitForConnected(1000));
}

}  // namespace
