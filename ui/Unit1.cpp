// The window's design: controls, positions, texts, tab order, and the wiring of its events.
#include "ui/Unit1.h"

#include <QPalette>
#include <QWidget>

#include "platform/components/Application.h"
#include "platform/components/DesignedFont.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/ProgramSettings.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"
#include "ui/WindowAccessibility.h"

namespace {

// The default address of a logger on the plant network; the user types the real one.
constexpr const char* DefaultLoggerAddress = "192.168.0.100";

// Creates a control inside `parent` and returns its ownership to the caller, which keeps it in a
// member of the form. Positions count from the parent's corner, so ed_day0 at left 48 in
// GroupBox2, itself at 288, lands at 336 in the window.
template <class Control>
std::unique_ptr<Control> Make(TWinControl* parent, const char* name, int left, int top, int width, int height)
{
    auto control = std::make_unique<Control>(parent);
    control->Name = name;
    control->SetBounds(left, top, width, height);
    return control;
}

// The fixed height of 13 matters for the row captions: "Start" at top 40 ends at 53, level with
// the bottom of the edits beside it (32 + 21).
std::unique_ptr<TLabel> MakeLabel(TWinControl* parent, const char* name, int left, int top, int width,
                                  const char* caption)
{
    auto label = Make<TLabel>(parent, name, left, top, width, 13);
    label->SetCaption(caption);
    return label;
}

// `tabOrder` counts within `parent`, so each group box numbers its own fields from 0.
std::unique_ptr<TEdit> MakeEdit(TWinControl* parent, const char* name, int left, int top, int width,
                                const char* text, int tabOrder)
{
    auto edit = Make<TEdit>(parent, name, left, top, width, 21);
    edit->SetText(text);
    edit->SetTabOrder(tabOrder);
    return edit;
}

// The names a screen reader says for the window's fields, from their captions.
void DescribeForAccessibility(TForm1& f)
{
    NameAfterLabel(*f.ed_ip, *f.Label1);
    NameAfterLabel(*f.ed_port, *f.Label2);
    NameAfterLabel(*f.ed_utcoffset, *f.Label11);
    // The date and time fields sit in a grid: the row's caption, then the column's.
    const struct {
        TLabel* column;
        TEdit* startField;
        TEdit* stopField;
    } columns[] = {
        {f.Label5.get(), f.ed_day0.get(), f.ed_day1.get()},
        {f.Label6.get(), f.ed_month0.get(), f.ed_month1.get()},
        {f.Label7.get(), f.ed_year0.get(), f.ed_year1.get()},
        {f.Label8.get(), f.ed_hour0.get(), f.ed_hour1.get()},
        {f.Label9.get(), f.ed_minute0.get(), f.ed_minute1.get()},
        {f.Label10.get(), f.ed_second0.get(), f.ed_second1.get()},
    };
    for (const auto& column : columns) {
        // For the Day column this gives ed_day0 "Start Day" and ed_day1 "Stop Day". No label
        // becomes a buddy here, because each caption serves several fields.
        NameAfterGrid(*column.startField, *f.Label3, *column.column);
        NameAfterGrid(*column.stopField, *f.Label4, *column.column);
    }
    NameForAccessibility(*f.bt_connect, f.bt_connect->Caption());
    // No label stands over the log, so its spoken name is fixed here instead of being read from a
    // caption.
    NameForAccessibility(*f.mm_receive, "Log");
}

}  // namespace

// The order is binding: WireEvents dereferences the controls that CreateComponents makes, and
// LogMenu takes a reference to the finished DataWindows1.
TForm1::TForm1()
{
    Name = "Form1";
    CreateComponents();
    WireEvents();
    // The callback looks LogMenu1 up when it is called, since that member is still null here. It
    // must not be called before the next statement has finished.
    DataWindows1 = std::make_unique<DataWindows>(
        DataWindowsParts{*Download1, DataSets, [this] { return LogMenu1->DeviceName(); }});
    LogMenu1 = std::make_unique<LogMenu>(LogMenuParts{*this, *mm_receive, *Download1, *ed_ip, *ed_port, DataSets,
                                                      *DataWindows1, [this] { return DownloadRunning(); },
                                                      [this] { StopDownload(); }});
    // Comes last so that FormCreate finds the whole window built. OnCreate was set by WireEvents
    // and, unlike the other handlers there, has no `guarded` around it; Deliver runs it.
    if (OnCreate)
        Application().Deliver([this] { OnCreate(this); }, this);
}

TForm1::~TForm1()
{
    // The socket detaches its events before it closes, so closing the window while a
    // download runs raises no handler.
}

// Builds every control with its starting values, and the socket, timers and download object that
// the handlers use. No event is wired yet, so setting texts here reaches none of the form's
// handlers.
void TForm1::CreateComponents()
{
    SetCaption(ProgramTitle);
    SetClientExtent(665, 642);
    SetWindowBounds(332, 285, 689, 671);
    Widget()->setFont(DesignedFont());
    QPalette palette = Widget()->palette();
    // Gives the window's background the colour of button faces, taken from the current palette so
    // that it follows the desktop's colours.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    Widget()->setPalette(palette);

    GroupBox1 = Make<TGroupBox>(this, "GroupBox1", 16, 8, 265, 105);
    GroupBox1->SetCaption("Connection");
    GroupBox1->SetTabOrder(0);
    GroupBox2 = Make<TGroupBox>(this, "GroupBox2", 288, 8, 377, 105);
    GroupBox2->SetCaption("Set Time");
    GroupBox2->SetTabOrder(1);

    TGroupBox* connection = GroupBox1.get();
    ed_ip = MakeEdit(connection, "ed_ip", 8, 32, 105, DefaultLoggerAddress, 0);
    ed_port = MakeEdit(connection, "ed_port", 120, 32, 49, "49153", 1);
    bt_connect = Make<TButton>(connection, "bt_connect", 176, 32, 73, 25);
    bt_connect->SetCaption("Connect");
    bt_connect->SetTabOrder(2);

    TGroupBox* time = GroupBox2.get();
    // The start fields begin at day 1, 0:00:00. Month and year stay empty until FormCreate fills
    // them from the clock, as do all the stop fields.
    ed_day0 = MakeEdit(time, "ed_day0", 48, 32, 33, "1", 0);
    ed_month0 = MakeEdit(time, "ed_month0", 88, 32, 33, "", 1);
    ed_year0 = MakeEdit(time, "ed_year0", 128, 32, 41, "", 2);
    ed_hour0 = MakeEdit(time, "ed_hour0", 184, 32, 33, "0", 3);
    ed_minute0 = MakeEdit(time, "ed_minute0", 224, 32, 33, "0", 4);
    ed_second0 = MakeEdit(time, "ed_second0", 264, 32, 33, "0", 5);
    ed_month1 = MakeEdit(time, "ed_month1", 88, 64, 33, "", 6);
    ed_year1 = MakeEdit(time, "ed_year1", 128, 64, 41, "", 7);
    ed_hour1 = MakeEdit(time, "ed_hour1", 184, 64, 33, "", 8);
    ed_minute1 = MakeEdit(time, "ed_minute1", 224, 64, 33, "", 9);
    ed_second1 = MakeEdit(time, "ed_second1", 264, 64, 33, "", 10);
    ed_utcoffset = MakeEdit(time, "ed_utcoffset", 312, 32, 41, "2", 11);

    Label1 = MakeLabel(connection, "Label1", 8, 16, 51, "IP Address");
    Label2 = MakeLabel(connection, "Label2", 120, 16, 19, "Port");
    Label3 = MakeLabel(time, "Label3", 8, 40, 22, "Start");
    Label4 = MakeLabel(time, "Label4", 8, 72, 22, "Stop");
    Label5 = MakeLabel(time, "Label5", 48, 16, 19, "Day");
    Label6 = MakeLabel(time, "Label6", 80, 16, 30, "Month");
    Label7 = MakeLabel(time, "Label7", 128, 16, 22, "Year");
    Label8 = MakeLabel(time, "Label8", 184, 16, 23, "Hour");
    Label9 = MakeLabel(time, "Label9", 224, 16, 32, "Minute");
    Label10 = MakeLabel(time, "Label10", 264, 16, 37, "Second");
    Label11 = MakeLabel(time, "Label11", 312, 16, 53, "UTC Offset");

    // Tab order 12 puts this field after ed_utcoffset (11), the last of the group.
    ed_day1 = MakeEdit(time, "ed_day1", 48, 64, 33, "", 12);

    mm_receive = Make<TMemo>(this, "mm_receive", 16, 120, 649, 473);
    mm_receive->SetTabOrder(2);
    ProgressBar1 = Make<TProgressBar>(this, "ProgressBar1", 16, 600, 649, 17);
    ProgressBar1->SetTabOrder(4);
    StatusBar1 = Make<TStatusBar>(this, "StatusBar1", 0, 619, 681, 25);
    AlignBottom(StatusBar1.get());

    Download1 = std::make_unique<LoggerDownload>();
    ClientSocket1 = std::make_unique<TClientSocket>();
    ClientSocket1->Name = "ClientSocket1";
    Timer1 = std::make_unique<TTimer>();
    Timer1->Name = "Timer1";
    Timer1->SetInterval(NoAnswerTimeout);
    // Both timers start disabled, as nothing is being received yet that they could time out.
    Timer1->SetEnabled(false);
    ReceivePause = std::make_unique<TTimer>();
    ReceivePause->Name = "ReceivePause";
    ReceivePause->SetInterval(DefaultReceivePause);
    ReceivePause->SetEnabled(false);

    // Must stay at the end: it reads the captions set above and dereferences the fields.
    DescribeForAccessibility(*this);
}

// The lambdas keep `this`, so the form must stay in place as long as its controls can raise
// events. Each one copies `guarded`, a local that is gone once this method returns; the inner [&]
// lambdas are run before their event returns, so references suffice there.
void TForm1::WireEvents()
{
    // Every handler's failure goes through ReportError: the window's own error handler where
    // a run set one, else the application's error box.
    const auto guarded = [this](const std::function<void()>& handler) {
        // The download's end is told after the failure that ended it was reported.
        LoggerDownload::Step step(*Download1);
        // `step` is declared outside the try block, so it outlives the catch block, and its
        // destructor runs only after ReportError has returned. Only exceptions derived from
        // std::exception are caught; others pass on to whoever raised the event.
        try {
            handler();
        } catch (const std::exception& error) {
            ReportError(error);
        }
    };
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    bt_connect->OnClick = [this, guarded](TObject* sender) { guarded([&] { bt_connectClick(sender); }); };
    ClientSocket1->OnConnect = [this, guarded](TObject* s, TCustomWinSocket* socket) {
        guarded([&] { ClientSocket1Connect(s, socket); });
    };
    ClientSocket1->OnDisconnect = [this, guarded](TObject* s, TCustomWinSocket* socket) {
        guarded([&] { ClientSocket1Disconnect(s, socket); });
    };
    ClientSocket1->OnRead = [this, guarded](TObject* s, TCustomWinSocket* socket) {
        guarded([&] { ClientSocket1Read(s, socket); });
    };
    // `code` stays a reference all the way through, so a value the handler writes into it reaches
    // the code that raised the event.
    ClientSocket1->OnError = [this, guarded](TObject* s, TCustomWinSocket* socket, TErrorEvent event, int& code) {
        guarded([&] { ClientSocket1Error(s, socket, event, code); });
    };
    Timer1->OnTimer = [this, guarded](TObject* sender) { guarded([&] { Timer1Timer(sender); }); };
    ReceivePause->OnTimer = [this, guarded](TObject*) {
        // Makes the timer fire once per start. Switching it off before the handler leaves the
        // handler free to start it again, and keeps it off if the handler throws.
        ReceivePause->SetEnabled(false);
        guarded([&] { ReceivePaused(ClientSocket1->Socket()); });
    };
}

// Called from the catch block in `guarded`, so an exception thrown by OnError would not be caught
// there.
void TForm1::ReportError(const std::exception& error)
{
    // The download gets the plain error text, before the failure is shown; OnError gets the text
    // as the error box would word it.
    Download1->ReportedError(error.what());
    if (OnError)
        OnError(TApplication::ErrorBoxText(error.what()));
    else
        Application().ShowException(error);
}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    // One reading of the clock: two could pair yesterday's date with today's time.
    const TSystemTime now = Now();
    // The start day is not set here but keeps its "1", so the range runs from the start of the
    // current month to now: opened on 17 May at 14:30:05, it reads 1 May 0:00:00 to 17 May
    // 14:30:05.
    ed_month0->SetText(IntToStr(now.Month));
    ed_year0->SetText(IntToStr(now.Year));
    ed_day1->SetText(IntToStr(now.Day));
    ed_month1->SetText(IntToStr(now.Month));
    ed_year1->SetText(IntToStr(now.Year));
    ed_hour1->SetText(IntToStr(now.Hour));
    ed_minute1->SetText(IntToStr(now.Minute));
    ed_second1->SetText(IntToStr(now.Second));
}
