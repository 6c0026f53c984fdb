// The error box: its title from the program file, the period rule, and Deliver catching.
#include <QCoreApplication>

#include "EventLoopHelpers.h"
#include "platform/components/ClientSocket.h"
#include "platform/components/Timer.h"

namespace {

TEST(ErrorBoxTitle, ProgramFileNameWithoutFolderAndExtensionsCapitalisedOnce)
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"C:/x/kalvex_logger_client.exe", "kalvex_logger_client"},
        {"C:\\Programme\\Kalvex\\KALVEX.EXE", "Kalvex"},
        {"/usr/bin/PROJECT1.release.bin", "Project1"},
        {"project1", "project1"},  // the first character stays as it is
        {"KALVEX_Logger_Client", "Kalvex_logger_client"},
        {"/opt/ÄRGER.exe", "Ärger"},
        {"/opt/.hidden", ""},
        {"", ""},
    };
    for (const auto& [path, title] : table) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TApplication::TitleFromProgramPath(path), title);
    }
}

TEST(ErrorBoxText, PeriodOnlyAfterCharactersAboveThePeriod)
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"Keine Adresse angegeben", "Keine Adresse angegeben."},
        {"Asynchroner Socket-Fehler 10061", "Asynchroner Socket-Fehler 10061."},
        {"'x' ist kein gültiger Integerwert", "'x' ist kein gültiger Integerwert."},
        {"Ende.", "Ende."},
        {"'12.13.'", "'12.13.'"},
        {"auf API 'connect'", "auf API 'connect'"},
        {"(10049)", "(10049)"},
        {"trailing blank ", "trailing blank "},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},  // '/' is the character after '.'
        {"Straße", "Straße."},
        {"groß", "groß."},  // multi-byte last character
        {"", ""},
    };
    for (const auto& [message, text] : table) {
        SCOPED_TRACE(message);
        EXPECT_EQ(TApplication::ErrorBoxText(message), text);
    }
}

class DeliverTest : public ErrorBoxTest {};

TEST_F(DeliverTest, ShowsWhatLeavesTheHandlerAndCarriesOn)
{
    Application().Deliver([] { throw ESocketError("Keine Adresse angegeben"); });
    Application().Deliver([] { throw std::out_of_range("bad index."); });
    Application().Deliver([] { throw 42; });
    bool ran = false;
    Application().Deliver([&] { ran = true; });

    EXPECT_TRUE(ran);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Keine Adresse angegeben.");
    EXPECT_EQ(errors[1], "bad index.");
    EXPECT_FALSE(errors[2].empty());
    // The title is this program's file name: components_tests.
    EXPECT_EQ(titles[0], "components_tests");
    EXPECT_EQ(titles[0], Application().Title());
}

TEST_F(DeliverTest, NestedDeliveryReportsInnerAndOuterSeparately)
{
    Application().Deliver([] {
        Application().Deliver([] { throw Exception("inner"); });
        throw Exception("outer");
    });
    EXPECT_EQ(errors, (std::vector<std::string>{"inner.", "outer."}));
}

TEST_F(DeliverTest, TheBoxKnowsWhichComponentRaisedTheErrorEvenAfterANestedDelivery)
{
    // A run of many windows tells each error to the window whose timer or socket raised it.
    std::vector<const void*> senders;
    Application().SetErrorBox([&](const std::string&, const std::string&) { senders.push_back(Application().Sender()); });
    TTimer timer;
    const int inner = 0;
    timer.OnTimer = [&](TObject*) {
        timer.SetEnabled(false);
        Application().Deliver([] { throw Exception("inner"); }, &inner);
        throw Exception("from the timer");
    };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return senders.size() == 2; }));

    EXPECT_EQ(senders, (std::vector<const void*>{&inner, &timer}));
    EXPECT_EQ(Application().Sender(), nullptr);
}

}  // namespace
