// Every field of the window fed the texts a user gets wrong: each is refused with its
// exact message, nothing reaches the logger, and the Connect button works again.
#include "FaultFixture.h"

namespace {

// Which reading of the field fails, and so when and with which message.
enum class Reading {
    Address,  // at the click: the socket refuses to open
    Port,     // at the click: the integer reader
    Start,    // once connected: the date-time reader names the start text
    Stop,     // once connected: the date-time reader names the stop text
    Offset,   // once connected: the integer reader
};

struct Field {
    const char* name;
    std::unique_ptr<TEdit> TForm1::*edit;
    Reading reading;
    std::vector<std::string> badTexts;
};

const char InvalidAddressMessage[] =
    "Windows-Socket-Fehler: Die angeforderte Adresse ist in diesem Kontext ung\xC3\xBCltig (10049), auf API "
    "'connect'";

class FieldFixture : public FaultFixture {
protected:
    void SetUp() override
    {
        FaultFixture::SetUp();
        // Long enough that the connection always stands before it ends; each case then
        // ends its download by letting the interval run out at once.
        form->Timer1->SetInterval(TForm1::NoAnswerTimeout);
    }

    std::string StartText() const
    {
        return form->ed_day0->Text() + "." + form->ed_month0->Text() + "." + form->ed_year0->Text() + " " +
               form->ed_hour0->Text() + ":" + form->ed_minute0->Text() + ":" + form->ed_second0->Text();
    }

    std::string StopText() const
    {
        return form->ed_day1->Text() + "." + form->ed_month1->Text() + "." + form->ed_year1->Text() + " " +
               form->ed_hour1->Text() + ":" + form->ed_minute1->Text() + ":" + form->ed_second1->Text();
    }

    // The error box's text for the field's current text.
    std::string ExpectedMessage(Reading reading, const std::string& text) const
    {
        switch (reading) {
        case Reading::Address:
            return text.empty() ? "Keine Adresse angegeben." : InvalidAddressMessage;
        case Reading::Start:
            return "'" + StartText() + "' ist keine g\xC3\xBCltige Datums- und Uhrzeitangabe.";
        case Reading::Stop:
            return "'" + StopText() + "' ist keine g\xC3\xBCltige Datums- und Uhrzeitangabe.";
        case Reading::Port:
        case Reading::Offset:
            break;
        }
        return "'" + text + "' ist kein g\xC3\xBCltiger Integerwert.";
    }

    // One click with a bad field: its message, nothing sent, and the download over with
    // the button enabled again.
    void ExpectRefused(Reading reading, const std::string& text)
    {
        errors.clear();
        const std::string statusBefore = Status();
        const auto sessionsBefore = simulator->sessions().size();
        const std::string expected = ExpectedMessage(reading, text);
        ASSERT_TRUE(form->bt_connect->Enabled());
        UserClicksConnect();

        if (reading == Reading::Address || reading == Reading::Port) {
            // Refused at the click: no connection was even attempted.
            EXPECT_TRUE(DownloadEnded());
            EXPECT_EQ(errors, std::vector<std::string>{expected});
            EXPECT_EQ(Status(), reading == Reading::Address ? "no Connection" : statusBefore);
            EXPECT_TRUE(LogLines().empty());
            return;
        }
        // The connection stands and its handler fails before the request goes out.
        ASSERT_TRUE(WaitUntil([this] { return !errors.empty(); }));
        EXPECT_EQ(errors, std::vector<std::string>{expected});
        EXPECT_EQ(Status(), statusBefore);  // "Connected" is not shown
        EXPECT_FALSE(form->bt_connect->Enabled());
        // The no-answer interval ends the download: let it run out now.
        form->Timer1->SetInterval(1);
        ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
        form->Timer1->SetInterval(TForm1::NoAnswerTimeout);
        EXPECT_EQ(Status(), "no Connection");
        EXPECT_TRUE(LogLines().empty());
        ASSERT_TRUE(WaitUntil([&] {
            const auto sessions = simulator->sessions();
            return sessions.size() == sessionsBefore + 1 && sessions.back().finished;
        }));
        EXPECT_EQ(simulator->sessions().back().bytesReceived, 0);
    }

    // After the refusals the button starts a whole download again.
    void ExpectConnectWorks(size_t sessionsBefore)
    {
        errors.clear();
        form->Timer1->SetInterval(300);
        UserClicksConnect();
        ExpectEndedAndStaysEnded("no Connection");
        EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest().mid(0, 1)));
        ASSERT_EQ(simulator->sessions().size(), sessionsBefore + 1);
        EXPECT_EQ(simulator->sessions().back().dataSetsSent, 1);
        EXPECT_TRUE(simulator->problems().isEmpty()) << Problems();
    }
};

void PrintTo(const Field& field, std::ostream* out)
{
    *out << field.name;
}

class BadFieldTest : public FieldFixture, public ::testing::WithParamInterface<Field> {};

TEST_P(BadFieldTest, EachBadTextIsRefusedNothingIsSentAndConnectWorksAgain)
{
    const Field& field = GetParam();
    StartSimulator(Logger(1, 0));
    TEdit& edit = *(form.get()->*field.edit);
    const std::string good = edit.Text();
    for (const std::string& text : field.badTexts) {
        SCOPED_TRACE("text '" + text + "'");
        edit.SetText(text);
        ExpectRefused(field.reading, text);
    }
    const bool connected = field.reading != Reading::Address && field.reading != Reading::Port;
    EXPECT_EQ(simulator->sessions().size(), connected ? field.badTexts.size() : 0u);

    edit.SetText(good);
    ExpectConnectWorks(simulator->sessions().size());
}

const std::vector<std::string> Common{"", "   ", "ab"};

std::vector<std::string> With(std::vector<std::string> more)
{
    more.insert(more.begin(), Common.begin(), Common.end());
    return more;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BadFieldTest,
    ::testing::Values(
        Field{"ed_ip", &TForm1::ed_ip, Reading::Address, With({"256.0.0.1", "127.0.0.1x", "127.0.0.1."})},
        Field{"ed_port", &TForm1::ed_port, Reading::Port, With({"4915x", "2147483648", "-2147483649", "1 2"})},
        Field{"ed_day0", &TForm1::ed_day0, Reading::Start, With({"0", "32"})},
        Field{"ed_month0", &TForm1::ed_month0, Reading::Start, With({"0", "13"})},
        Field{"ed_year0", &TForm1::ed_year0, Reading::Start, With({"000", "-1"})},
        Field{"ed_hour0", &TForm1::ed_hour0, Reading::Start, With({"24", "99999"})},
        Field{"ed_minute0", &TForm1::ed_minute0, Reading::Start, With({"60"})},
        Field{"ed_second0", &TForm1::ed_second0, Reading::Start, With({"60", "59,1000"})},
        Field{"ed_day1", &TForm1::ed_day1, Reading::Stop, With({"0", "32"})},
        Field{"ed_month1", &TForm1::ed_month1, Reading::Stop, With({"0", "13"})},
        Field{"ed_year1", &TForm1::ed_year1, Reading::Stop, With({"000"})},
        Field{"ed_hour1", &TForm1::ed_hour1, Reading::Stop, With({"25", "13 PM"})},
        Field{"ed_minute1", &TForm1::ed_minute1, Reading::Stop, With({"60"})},
        Field{"ed_second1", &TForm1::ed_second1, Reading::Stop, With({"60"})},
        Field{"ed_utcoffset", &TForm1::ed_utcoffset, Reading::Offset,
              With({"2147483648", "-2147483649", "2 ", "- 5", "-0x10"})}),
    [](const ::testing::TestParamInfo<Field>& info) { return std::string(info.param.name); });

// Dates that name no day: each field alone is in range.
struct NonExistentDate {
    const char* name;
    Reading reading;
    const char* day;
    const char* month;
    const char* year;
};

class NonExistentDateTest : public FieldFixture {};

TEST_F(NonExistentDateTest, IsRefusedWithTheWholeTextAndNothingIsSent)
{
    StartSimulator(Logger(1, 0));
    for (const NonExistentDate& date : {NonExistentDate{"31 April", Reading::Start, "31", "4", "2010"},
                                        NonExistentDate{"30 February", Reading::Start, "30", "2", "2012"},
                                        NonExistentDate{"31 June", Reading::Stop, "31", "6", "2010"},
                                        NonExistentDate{"29 February 2100", Reading::Stop, "29", "2", "2100"}}) {
        SCOPED_TRACE(date.name);
        const bool start = date.reading == Reading::Start;
        TEdit& day = start ? *form->ed_day0 : *form->ed_day1;
        TEdit& month = start ? *form->ed_month0 : *form->ed_month1;
        TEdit& year = start ? *form->ed_year0 : *form->ed_year1;
        const std::string good[] = {day.Text(), month.Text(), year.Text()};
        day.SetText(date.day);
        month.SetText(date.month);
        year.SetText(date.year);
        ExpectRefused(date.reading, "");
        day.SetText(good[0]);
        month.SetText(good[1]);
        year.SetText(good[2]);
    }
    ExpectConnectWorks(simulator->sessions().size());
}

}  // namespace
