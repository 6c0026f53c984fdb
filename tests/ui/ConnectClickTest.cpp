// The real Connect button of the real window, clicked against the simulator on 127.0.0.1.
#include <QPushButton>
#include <QTest>

#include "support/FormFixture.h"

namespace {

class ConnectClickTest : public FormFixture {};

TEST_F(ConnectClickTest, ClickDownloadsTheWholeConversation)
{
    LoggerSimulator& logger = StartSimulator(Logger(3, 2));
    form->Show();
    auto* button = qobject_cast<QPushButton*>(form->bt_connect->Widget());
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(form->bt_connect->Enabled());
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));

    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> send LoggerCheck"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> send LoggerDataRequest"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> receive LoggerDataSet"), 3);
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(Status(), "no Connection");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(logger.problems().isEmpty()) << logger.problems().join("; ").toStdString();
    EXPECT_TRUE(errors.empty());
}

}  // namespace
