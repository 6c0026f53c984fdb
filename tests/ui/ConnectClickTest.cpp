// The real Connect button of the real window, clicked against the simulator on 127.0.0.1.
#include <QPushButton>
#include <QTcpServer>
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

// A port typed beyond 1..65535 fails as an address the socket layer cannot use does: at
// once, with its message, and nothing reaches the port its low 16 bits would name.
TEST_F(ConnectClickTest, PortOutsideItsRangeFailsAtOnceAndReachesNoOtherPort)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const int listening = listener.serverPort();
    form->Show();
    auto* button = qobject_cast<QPushButton*>(form->bt_connect->Widget());
    ASSERT_NE(button, nullptr);
    for (const int port : {listening + 65536, listening - 65536, 0, 99999}) {
        SCOPED_TRACE(port);
        errors.clear();
        form->ed_port->SetText(std::to_string(port));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(errors, std::vector<std::string>{"Windows-Socket-Fehler: Die angeforderte Adresse ist in diesem "
                                                   "Kontext ungültig (10049), auf API 'connect'"});
        EXPECT_EQ(Status(), "no Connection");
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(DownloadEnded());
    }
    Pump(200);
    EXPECT_FALSE(listener.hasPendingConnections());
}

}  // namespace
