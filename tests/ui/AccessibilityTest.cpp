// What assistive tools read through QAccessible: each field's name from its caption, the
// labels' buddies, and the log's text, caret and selection.
#include <QAccessible>
#include <QLabel>

#include "platform/components/LogView.h"
#include "support/FormFixture.h"

namespace {

// Fills the window's log and reads the fields back through QAccessible interfaces, the way a
// screen reader does, instead of asking the controls themselves. The first test covers names and
// label buddies, the second the text interface of the log, where offsets count characters although
// the log's own strings are UTF-8. The fixture builds a new form for each test, so the log holds
// just the lines added here.
class AccessibilityTest : public FormFixture {};

QString NameOf(TControl& control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.Widget());
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

TEST_F(AccessibilityTest, EveryEditFieldIsNamedByItsCaptions)
{
    TForm1& f = *form;
    const std::vector<std::pair<TControl*, const char*>> table{
        {f.ed_ip.get(), "IP Address"},    {f.ed_port.get(), "Port"},          {f.bt_connect.get(), "Connect"},
        {f.ed_day0.get(), "Start Day"},   {f.ed_month0.get(), "Start Month"}, {f.ed_year0.get(), "Start Year"},
        {f.ed_hour0.get(), "Start Hour"}, {f.ed_minute0.get(), "Start Minute"},
        {f.ed_second0.get(), "Start Second"}, {f.ed_day1.get(), "Stop Day"}, {f.ed_month1.get(), "Stop Month"},
        {f.ed_year1.get(), "Stop Year"},  {f.ed_hour1.get(), "Stop Hour"},    {f.ed_minute1.get(), "Stop Minute"},
        {f.ed_second1.get(), "Stop Second"}, {f.ed_utcoffset.get(), "UTC Offset"},
    };
    // The trace names the field in a failure, since all rows share one EXPECT_EQ.
    for (const auto& [control, name] : table) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NameOf(*control).toStdString(), name);
    }
    const std::vector<std::pair<TLabel*, TControl*>> buddies{
        {f.Label1.get(), f.ed_ip.get()}, {f.Label2.get(), f.ed_port.get()}, {f.Label11.get(), f.ed_utcoffset.get()}};
    for (const auto& [label, field] : buddies)
        EXPECT_EQ(static_cast<QLabel*>(label->Widget())->buddy(), field->Widget()) << label->Name;
}

TEST_F(AccessibilityTest, TheLogIsReadableAsText)
{
    form->mm_receive->AddLine("-> receive LoggerDataSet");
    form->mm_receive->AddLine("Zähler=1");
    auto* view = static_cast<LogView*>(form->mm_receive->Widget());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);

    // The first line has 24 characters and its break is number 24, so the second line starts at
    // 25. "Zähler=1" adds 8 and ends at 33; with the last break the text has 34 characters but 35
    // bytes, as ä takes two.
    const QString whole = QString::fromUtf8("-> receive LoggerDataSet\nZähler=1\n");
    ASSERT_EQ(text->characterCount(), whole.size());  // characters, not bytes
    EXPECT_EQ(text->text(0, text->characterCount()), whole);
    EXPECT_EQ(text->cursorPosition(), whole.size());  // behind the appended line

    int start = -1, end = -1;
    // Offset 27 is the "h", behind the ä, so a mix-up of bytes and characters would show here. The
    // end, 33, excludes the line break.
    EXPECT_EQ(text->textAtOffset(27, QAccessible::LineBoundary, &start, &end), QString::fromUtf8("Zähler=1"));
    EXPECT_EQ(start, 25);
    EXPECT_EQ(end, 33);

    text->setSelection(0, 25, 31);  // "Zähler"
    EXPECT_EQ(view->SelectedText(), "Zähler");
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 25);
    EXPECT_EQ(end, 31);
    // Moving the caret drops the selection. Only ASCII precedes offset 3, so it is the same in
    // bytes and in characters.
    text->setCursorPosition(3);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(view->CaretOffset(), 3u);
}

}  // namespace
