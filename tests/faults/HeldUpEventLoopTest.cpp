// The event loop held up (a slow archive commit, a long handler) while a data set is half
// read: its rest has come meanwhile, and the stream-pause timer, whose time ran out during
// the hold-up, fires before the read notification. Only a real pause cuts the packet.
#include "FaultFixture.h"
#include "support/ScriptedSocket.h"

namespace {

class HeldUpEventLoopTest : public FaultFixture {
protected:
    void Arrive(const QByteArray& bytes)
    {
        socket.Arrive(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
    void Read() { form->ClientSocket1Read(form->ClientSocket1.get(), &socket); }

    ScriptedSocket socket;
    std::vector<std::string> cuts;
    const QByteArray dataSet = LoggerSimulator::makeDataSet(0, 1, 1, May2010 + 3600);
};

TEST_F(HeldUpEventLoopTest, ThePauseTimerCutsOnlyWhenNothingWaits)
{
    form->OnPacketCut = [this](const std::string& what) { cuts.push_back(what); };

    // The rest waits already when the timer fires: the read that follows completes the packet.
    Arrive(dataSet.left(30));
    Read();
    ASSERT_TRUE(form->ReceivePause->Enabled());
    Arrive(dataSet.mid(30));
    form->ReceivePaused(&socket);
    EXPECT_TRUE(cuts.empty()) << cuts.front();
    EXPECT_TRUE(form->ReceivePause->Enabled()) << "a partial packet without a pause cue";
    Read();
    EXPECT_EQ(LoggedDataSets(), Blocks({dataSet}));
    EXPECT_FALSE(form->ReceivePause->Enabled());

    // A real pause: nothing came after the first part.
    Arrive(dataSet.left(30));
    Read();
    form->ReceivePaused(&socket);
    EXPECT_EQ(cuts, std::vector<std::string>{"stream paused inside a data set: 30 of 72 bytes"});
    EXPECT_EQ(LoggedDataSets().size(), 1u);
}

}  // namespace
