// The window as designed: every control's place, parent, text and tab order, the defaults,
// FormCreate, the scroll bars, and the log's append rules.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "support/FormFixture.h"

namespace {

// Builds the window itself and does not run the base SetUp, so the fields hold what the form gave
// them, such as the designed address and port. The clock stands at 2026-03-07 14:05:09.123.
class WindowTest : public FormFixture {
protected:
    void SetUp() override
    {
        // Set before the form is made, because the form reads the clock while it is constructed.
        SetClockSource([] { return TSystemTime{2026, 3, 7, 14, 5, 9, 123}; });
        Application().SetErrorBox([this](const std::string&, const std::string& text) { errors.push_back(text); });
        form = std::make_unique<TForm1>();
    }
};

// One row of expected values. Left and top count from the parent, not from the window: Label3 has
// left 8 although its parent GroupBox2 begins at 288.
struct Placement {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* text;  // caption or initial text; nullptr where FormCreate fills it
    int tabOrder;      // -1: no tab stop
};

TEST_F(WindowTest, EveryControlAsDesigned)
{
    TForm1& f = *form;
    // Tab orders count anew in each parent: GroupBox1 holds 0 to 2, GroupBox2 holds 0 to 12, and
    // both boxes have a place of their own in Form1. A null text skips the text comparison below;
    // FormCreateFillsTheDateFieldsFromOneClockReading checks those date fields.
    const std::vector<std::pair<TControl*, Placement>> table{
        {f.GroupBox1.get(), {"GroupBox1", "Form1", 16, 8, 265, 105, "Connection", 0}},
        {f.Label1.get(), {"Label1", "GroupBox1", 8, 16, 51, 13, "IP Address", -1}},
        {f.Label2.get(), {"Label2", "GroupBox1", 120, 16, 19, 13, "Port", -1}},
        // The designed default, only read here: no test connects to it, and the test main
        // ends any test that tries to connect beyond loopback.
        {f.ed_ip.get(), {"ed_ip", "GroupBox1", 8, 32, 105, 21, "192.168.0.100", 0}},
        {f.ed_port.get(), {"ed_port", "GroupBox1", 120, 32, 49, 21, "49153", 1}},
        {f.bt_connect.get(), {"bt_connect", "GroupBox1", 176, 32, 73, 25, "Connect", 2}},
        {f.GroupBox2.get(), {"GroupBox2", "Form1", 288, 8, 377, 105, "Set Time", 1}},
        {f.Label3.get(), {"Label3", "GroupBox2", 8, 40, 22, 13, "Start", -1}},
        {f.Label4.get(), {"Label4", "GroupBox2", 8, 72, 22, 13, "Stop", -1}},
        {f.Label5.get(), {"Label5", "GroupBox2", 48, 16, 19, 13, "Day", -1}},
        {f.Label6.get(), {"Label6", "GroupBox2", 80, 16, 30, 13, "Month", -1}},
        {f.Label7.get(), {"Label7", "GroupBox2", 128, 16, 22, 13, "Year", -1}},
        {f.Label8.get(), {"Label8", "GroupBox2", 184, 16, 23, 13, "Hour", -1}},
        {f.Label9.get(), {"Label9", "GroupBox2", 224, 16, 32, 13, "Minute", -1}},
        {f.Label10.get(), {"Label10", "GroupBox2", 264, 16, 37, 13, "Second", -1}},
        {f.Label11.get(), {"Label11", "GroupBox2", 312, 16, 53, 13, "UTC Offset", -1}},
        {f.ed_day0.get(), {"ed_day0", "GroupBox2", 48, 32, 33, 21, "1", 0}},
        {f.ed_month0.get(), {"ed_month0", "GroupBox2", 88, 32, 33, 21, nullptr, 1}},
        {f.ed_year0.get(), {"ed_year0", "GroupBox2", 128, 32, 41, 21, nullptr, 2}},
        {f.ed_hour0.get(), {"ed_hour0", "GroupBox2", 184, 32, 33, 21, "0", 3}},
        {f.ed_minute0.get(), {"ed_minute0", "GroupBox2", 224, 32, 33, 21, "0", 4}},
        {f.ed_second0.get(), {"ed_second0", "GroupBox2", 264, 32, 33, 21, "0", 5}},
        {f.ed_month1.get(), {"ed_month1", "GroupBox2", 88, 64, 33, 21, nullptr, 6}},
        {f.ed_year1.get(), {"ed_year1", "GroupBox2", 128, 64, 41, 21, nullptr, 7}},
        {f.ed_hour1.get(), {"ed_hour1", "GroupBox2", 184, 64, 33, 21, nullptr, 8}},
        {f.ed_minute1.get(), {"ed_minute1", "GroupBox2", 224, 64, 33, 21, nullptr, 9}},
        {f.ed_second1.get(), {"ed_second1", "GroupBox2", 264, 64, 33, 21, nullptr, 10}},
        {f.ed_utcoffset.get(), {"ed_utcoffset", "GroupBox2", 312, 32, 41, 21, "2", 11}},
        {f.ed_day1.get(), {"ed_day1", "GroupBox2", 48, 64, 33, 21, nullptr, 12}},
        {f.mm_receive.get(), {"mm_receive", "Form1", 16, 120, 649, 473, "", 2}},
        {f.ProgressBar1.get(), {"ProgressBar1", "Form1", 16, 600, 649, 17, nullptr, 4}},
        {f.StatusBar1.get(), {"StatusBar1", "Form1", 0, 619, 681, 25, "", -1}},
    };
    for (const auto& [control, want] : table) {
        SCOPED_TRACE(want.name);
        EXPECT_EQ(control->Name, want.name);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name, want.parent);
        // A label sizes itself to its caption (see CaptionsFitTheirLabels).
        const bool label = dynamic_cast<TLabel*>(control) != nullptr;
        // Only place and width are left out for the status bar; its height of 25 is still
        // compared.
        if (std::string(want.name) != "StatusBar1") {  // the status line follows the bottom edge
            EXPECT_EQ(control->Left(), want.left);
            EXPECT_EQ(control->Top(), want.top);
            if (!label) {
                EXPECT_EQ(control->Width(), want.width);
            }
        }
        if (!label) {
            EXPECT_EQ(control->Height(), want.height);
        }
        if (want.text) {
            std::string text;
            // A control of none of these types leaves text empty, so a new kind of control with a
            // caption needs a branch of its own here.
            if (auto* edit = dynamic_cast<TEdit*>(control)) text = edit->Text();
            else if (auto* label = dynamic_cast<TLabel*>(control)) text = label->Caption();
            else if (auto* button = dynamic_cast<TButton*>(control)) text = button->Caption();
            else if (auto* box = dynamic_cast<TGroupBox*>(control)) text = box->Caption();
            else if (auto* memo = dynamic_cast<TMemo*>(control)) text = memo->Text();
            else if (auto* status = dynamic_cast<TStatusBar*>(control)) text = status->SimpleText();
            EXPECT_EQ(text, want.text);
        }
        if (want.tabOrder >= 0) {
            auto* win = dynamic_cast<TWinControl*>(control);
            ASSERT_NE(win, nullptr);
            EXPECT_EQ(win->TabOrder(), want.tabOrder);
        }
    }
}

// Measures the fit instead of comparing fixed sizes, so it does not depend on which font the
// window gets; TheDesignedFaceGivesTheDesignedLabelSizes checks the pixel values.
TEST_F(WindowTest, CaptionsFitTheirLabels)
{
    TForm1& f = *form;
    // Each label keeps its designed left/top and grows to its caption in the window's font.
    const std::vector<std::pair<TLabel*, const char*>> table{
        {f.Label1.get(), "IP Address"}, {f.Label2.get(), "Port"},   {f.Label3.get(), "Start"},
        {f.Label4.get(), "Stop"},       {f.Label5.get(), "Day"},    {f.Label6.get(), "Month"},
        {f.Label7.get(), "Year"},       {f.Label8.get(), "Hour"},   {f.Label9.get(), "Minute"},
        {f.Label10.get(), "Second"},    {f.Label11.get(), "UTC Offset"},
    };
    // These metrics keep the font they were made from. They stay right for the first SetCaption
    // check, but the larger font needs new ones.
    const QFontMetrics metrics(f.Widget()->font());
    for (const auto& [label, caption] : table) {
        SCOPED_TRACE(caption);
        ASSERT_EQ(label->Caption(), caption);
        EXPECT_EQ(label->Widget()->font(), f.Widget()->font());
        // The drawn text can reach past the advance width, so both are compared.
        const QRect needed = metrics.boundingRect(QString::fromUtf8(caption));
        EXPECT_GE(label->Width(), metrics.horizontalAdvance(QString::fromUtf8(caption)));
        // QRect::right() is left plus width minus one, so the text needs right() + 1 pixels from
        // its origin.
        EXPECT_GE(label->Width(), needed.right() + 1);
        EXPECT_GE(label->Height(), metrics.height());
    }

    // A longer caption or a larger font grows the label to the right and down only.
    TLabel& label = *f.Label2;
    const QPoint topLeft(label.Left(), label.Top());
    label.SetCaption("Port number");
    // Here the width is compared for equality, so a label that grows too far fails as well.
    EXPECT_EQ(label.Width(), metrics.horizontalAdvance(QStringLiteral("Port number")));
    QFont larger = f.Widget()->font();
    larger.setPixelSize(20);
    f.Widget()->setFont(larger);
    EXPECT_EQ(label.Width(), QFontMetrics(larger).horizontalAdvance(QStringLiteral("Port number")));
    EXPECT_EQ(label.Height(), QFontMetrics(larger).height());
    EXPECT_EQ(QPoint(label.Left(), label.Top()), topLeft);
}

// QFontInfo names the font really in use, not the one asked for, so a missing face fails the first
// check and explains the wrong sizes that are reported after it.
TEST_F(WindowTest, TheDesignedFaceGivesTheDesignedLabelSizes)
{
    // The setup installs Wine's "MS Sans Serif" bitmaps (fonts-wine), which keep the
    // designed face's metrics: each label sized to its caption has its designed size.
    EXPECT_EQ(QFontInfo(form->Widget()->font()).family().toStdString(), "MS Sans Serif");
    TForm1& f = *form;
    // The same widths as in the table of EveryControlAsDesigned, which does not compare label
    // sizes; a change to a label belongs in both.
    const std::vector<std::pair<TLabel*, int>> designedWidths{
        {f.Label1.get(), 51}, {f.Label2.get(), 19}, {f.Label3.get(), 22},  {f.Label4.get(), 22},
        {f.Label5.get(), 19}, {f.Label6.get(), 30}, {f.Label7.get(), 22},  {f.Label8.get(), 23},
        {f.Label9.get(), 32}, {f.Label10.get(), 37}, {f.Label11.get(), 53},
    };
    for (const auto& [label, width] : designedWidths) {
        SCOPED_TRACE(label->Name);
        EXPECT_EQ(label->Width(), width);
        EXPECT_EQ(label->Height(), 13);
    }
}

TEST_F(WindowTest, WindowCaptionPlaceAndComponents)
{
    EXPECT_EQ(form->Caption(), "Kalvex Digital Logger Client");
    EXPECT_EQ(form->ProgressBar1->Min(), 0u);
    EXPECT_EQ(form->ProgressBar1->Max(), 100u);
    EXPECT_EQ(form->ProgressBar1->Position(), 0u);
    EXPECT_EQ(form->ProgressBar1->Step(), 1);
    EXPECT_FALSE(form->ClientSocket1->Active());
    // The socket still has port 0 here, although ed_port already holds 49153.
    EXPECT_EQ(form->ClientSocket1->Port(), 0);
    EXPECT_EQ(form->Timer1->Interval(), 5000);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_TRUE(form->bt_connect->Enabled());
    // The window has not been shown, so no window manager has moved it.
    EXPECT_EQ(form->Widget()->pos(), QPoint(332, 285));
}

TEST_F(WindowTest, FocusFollowsTheTabOrder)
{
    TForm1& f = *form;
    // The fields in the order of their tab numbers 0 to 12, which is not the order on screen:
    // ed_day1 stands first in the Stop row but comes last.
    const std::vector<TWinControl*> chain{f.ed_day0.get(),   f.ed_month0.get(), f.ed_year0.get(),
                                          f.ed_hour0.get(),  f.ed_minute0.get(), f.ed_second0.get(),
                                          f.ed_month1.get(), f.ed_year1.get(),  f.ed_hour1.get(),
                                          f.ed_minute1.get(), f.ed_second1.get(), f.ed_utcoffset.get(),
                                          f.ed_day1.get()};
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        SCOPED_TRACE(chain[i]->Name);
        // Qt's chain also holds widgets that take no focus, so this asks that each field directly
        // follows the one before.
        EXPECT_EQ(chain[i]->Widget()->nextInFocusChain(), chain[i + 1]->Widget());
    }
    EXPECT_EQ(f.ed_ip->Widget()->nextInFocusChain(), f.ed_port->Widget());
    EXPECT_EQ(f.ed_port->Widget()->nextInFocusChain(), f.bt_connect->Widget());
}

// The start fields give the first day of the clock's month at midnight, the stop fields the
// clock's own time: 2026-03-07 14:05:09 gives a range from 2026-03-01 00:00:00 to that moment,
// written without leading zeros.
TEST_F(WindowTest, FormCreateFillsTheDateFieldsFromOneClockReading)
{
    TForm1& f = *form;
    const std::vector<std::pair<TEdit*, std::string>> fields{
        {f.ed_day0.get(), "1"},    {f.ed_month0.get(), "3"},  {f.ed_year0.get(), "2026"},
        {f.ed_hour0.get(), "0"},   {f.ed_minute0.get(), "0"}, {f.ed_second0.get(), "0"},
        {f.ed_day1.get(), "7"},    {f.ed_month1.get(), "3"},  {f.ed_year1.get(), "2026"},
        {f.ed_hour1.get(), "14"},  {f.ed_minute1.get(), "5"}, {f.ed_second1.get(), "9"},
    };
    for (const auto& [edit, text] : fields) {
        SCOPED_TRACE(edit->Name);
        EXPECT_EQ(edit->Text(), text);
    }

    // Around midnight: the clock is read once, so date and time always belong together.
    int readings = 0;
    // A second reading would fall on the next day: day 7 from the first and hour 0 from the second
    // would put the stop almost a day too early.
    SetClockSource([&readings] {
        ++readings;
        return readings == 1 ? TSystemTime{2026, 3, 7, 23, 59, 59, 999} : TSystemTime{2026, 3, 8, 0, 0, 0, 1};
    });
    TForm1 late;
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(late.ed_day1->Text(), "7");
    EXPECT_EQ(late.ed_hour1->Text(), "23");
}

TEST_F(WindowTest, ScrollBarsOnlyBelowTheControlsExtent)
{
    QScrollArea* area = form->ScrollArea();
    ASSERT_NE(area, nullptr);
    form->Show();
    // The scroll bars are shown or hidden while events are handled, so events run before anything
    // is read.
    const auto resizeClient = [&](int width, int height) {
        form->Widget()->resize(width, height);
        QApplication::processEvents();
    };
    // Larger than the designed 681 by 644 (status line at 619 plus its height of 25) in both
    // directions.
    resizeClient(900, 800);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    // Larger: the controls stay put, the status line follows the bottom edge across the width.
    EXPECT_EQ(form->mm_receive->Left(), 16);
    EXPECT_EQ(form->mm_receive->Top(), 120);
    const QWidget* status = form->StatusBar1->Widget();
    EXPECT_EQ(status->geometry().bottom() + 1, form->ClientWidget()->height());
    EXPECT_EQ(status->width(), form->ClientWidget()->width());

    // Smaller than the controls need: the log alone reaches 16 + 649 = 665 across and 120 + 473 =
    // 593 down.
    resizeClient(500, 400);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // The whole layout, status line included, scrolls.
    EXPECT_GE(form->ClientWidget()->height(), 642);
    EXPECT_EQ(form->StatusBar1->Widget()->parentWidget(), form->ClientWidget());
}

TEST_F(WindowTest, LogAppendRules)
{
    TMemo& log = *form->mm_receive;
    // In an empty log each line gets its break at the end, so "a" and an empty line give two
    // breaks.
    log.AddLine("a");
    log.AddLine("");
    EXPECT_EQ(log.Text(), "a\n\n");
    // The user typed a line without a final line break: the next line starts on a new one,
    // and an empty line only ends the user's line.
    log.SetText("typed");
    // The break goes before the new text here and none follows it, so the log again ends without
    // one. By the same rule an empty line adds just the break.
    log.AddLine("b");
    EXPECT_EQ(log.Text(), "typed\nb");
    log.SetText("typed");
    log.AddLine("");
    EXPECT_EQ(log.Text(), "typed\n");
    log.Clear();
    EXPECT_EQ(log.Text(), "");
    // The line is stored with its break as "end\n", so a caret at 4 stands at the end of the text.
    log.AddLine("end");
    EXPECT_EQ(log.SelStart(), 4);
    EXPECT_EQ(log.SelLength(), 0);
    EXPECT_FALSE(log.ReadOnly());
}

}  // namespace
