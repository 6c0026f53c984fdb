// A download held while whoever stores its data sets catches up: nothing is taken off the
// connection, the no-answer interval does not run out, the logger's close waits behind the
// data sets it sent, and on release every one of them arrives.
#include "support/FormFixture.h"

namespace {

class HoldReceivingTest : public FormFixture {};

TEST_F(HoldReceivingTest, AHeldDownloadLosesNothingAndIsNotTimedOut)
{
    constexpr quint32 Records = 20000;
    StartSimulator(Logger(Records, 1));  // at full speed, then the logger closes
    form->Timer1->SetInterval(300);
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([&] { return form->DataSets.Size() >= 100; })) << "no data sets came";
    form->HoldReceiving(true);
    const size_t held = form->DataSets.Size();
    ASSERT_LT(held, Records) << "everything came before the hold";

    // Three no-answer intervals, in which the logger writes the rest and closes.
    Pump(1000);
    EXPECT_EQ(form->DataSets.Size(), held) << "data sets were taken while held";
    EXPECT_TRUE(form->ClientSocket1->Active()) << "the held download ended: " << Status();
    EXPECT_FALSE(form->bt_connect->Enabled());
    EXPECT_EQ(Status(), "Reading Logger Datasets");

    form->HoldReceiving(false);
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); })) << "download did not end";
    EXPECT_EQ(form->DataSets.Size(), Records);
    EXPECT_NE(Status(), "Timeout - Connection closed");
    EXPECT_TRUE(errors.empty());
}

// A hold on a connection that has ended is no hold on the next download.
TEST_F(HoldReceivingTest, TheNextDownloadIsNotHeld)
{
    StartSimulator(Logger(5000, 1));
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([&] { return form->DataSets.Size() >= 10; }));
    form->HoldReceiving(true);
    form->StopDownload();
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
    Download();
    EXPECT_EQ(form->DataSets.Size(), 5000u) << Status();
}

}  // namespace
