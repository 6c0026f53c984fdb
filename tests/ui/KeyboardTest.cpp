// The window from the keyboard: Connect by Space and Enter keeps the focus, and the log's
// find window (Ctrl+F, next, previous, wrap-around, case-insensitive).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "platform/components/LogFindWindow.h"
#include "platform/components/LogView.h"
#include "support/FormFixture.h"

namespace {

// Drives the window with key presses alone and checks where the focus goes and what the log's find
// window selects. KeyboardTest runs downloads against the simulator; FindTest, further down, needs
// no connection and searches five fixed lines in the log. Key tests first show and activate the
// window, because a widget gets the keyboard focus only in an active window.
class KeyboardTest : public FormFixture {
protected:
    QPushButton* ShowWithConnectFocused()
    {
        form->Show();
        QWidget* window = form->Widget()->window();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* button = qobject_cast<QPushButton*>(form->bt_connect->Widget());
        button->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(button->hasFocus());
        return button;
    }

    // With no focus widget at all the cast gives null as well, and the answer is false.
    bool FocusInAnEdit() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }
};

TEST_F(KeyboardTest, SpaceAndEnterOnConnectDownloadAndTheFocusStaysWithConnect)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // QTest::toString hands over a new[] string.
        const std::unique_ptr<char[]> keyName(QTest::toString(key));
        SCOPED_TRACE(keyName.get());
        // Each key gets a new simulator, so the session count below starts at zero in every pass.
        StartSimulator(Logger(2, 1));
        QPushButton* button = ShowWithConnectFocused();
        QTest::keyClick(button, key);
        // Has to stop the test: without a running download the checks that follow would say
        // nothing about the focus.
        ASSERT_FALSE(form->bt_connect->Enabled()) << "the key did not click Connect";
        EXPECT_FALSE(FocusInAnEdit()) << QApplication::focusWidget()->objectName().toStdString();
        // A second Space while the download runs reaches no field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // "1" is the start day under the fixed clock. A Space that landed in this field would have
        // changed the text.
        EXPECT_EQ(form->ed_day0->Text(), "1");

        ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
        EXPECT_EQ(Status(), "no Connection");
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(button->hasFocus()) << "Connect has the focus back";
        // One session also shows that the second Space started no further download.
        EXPECT_EQ(simulator->sessions().size(), 1);
        EXPECT_TRUE(simulator->sessions()[0].dataRequested);
    }
}

// The counterpart of the test above: Connect takes the focus back only if the user has not moved
// it meanwhile.
TEST_F(KeyboardTest, FocusMovedAwayDuringTheDownloadStaysWhereTheUserPutIt)
{
    StartSimulator(Logger(2, 1));
    QPushButton* button = ShowWithConnectFocused();
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_FALSE(form->bt_connect->Enabled());
    form->ed_port->Widget()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
    EXPECT_TRUE(form->ed_port->Widget()->hasFocus());
}

// Holds the log view and its find window, which is looked up as a child of the view; both pointers
// are valid only as long as the form. The lines contain "countervalue1" three times, in different
// case and once as the beginning of a longer word, with an empty line in between.
class FindTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        view = static_cast<LogView*>(form->mm_receive->Widget());
        find = view->findChild<LogFindWindow*>();
        ASSERT_NE(find, nullptr);
        for (const char* line : {"-> receive LoggerDataSet", "CounterValue1=1006", "Zähler: counterVALUE1", "",
                                 "countervalue10=3"})
            form->mm_receive->AddLine(line);
    }

    std::string Selected() const { return view->SelectedText(); }

    LogView* view = nullptr;
    LogFindWindow* find = nullptr;
};

TEST_F(FindTest, CtrlFOpensWithTheSelectionAndF3FindsNextAndPreviousWrappingAround)
{
    form->Show();
    form->Widget()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()->window()));
    view->setFocus();
    view->SetSelection(3, 10);  // "receive"
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find->isVisible());
    EXPECT_EQ(find->findChild<QLineEdit*>()->text(), "receive");
    // Replaces the word taken over from the selection, so the steps below search for the new text.
    find->SetText("countervalue1");

    // From the caret onwards, case-insensitively, each match selected.
    view->SetSelection(0, 0);
    const std::string text = form->mm_receive->Text();
    const size_t first = text.find("CounterValue1");
    const size_t second = text.find("counterVALUE1");
    const size_t third = text.find("countervalue10");
    // Three matches, seven steps: forward through all of them and from the third round to the
    // first, then backward from the first round to the third and down to the first again. Each
    // step starts from the selection the previous one left, so their order matters.
    const struct {
        bool forward;
        size_t start;
    } steps[] = {{true, first}, {true, second}, {true, third}, {true, first},  // wrapped around
                 {false, third}, {false, second}, {false, first}};
    for (const auto& step : steps) {
        ASSERT_TRUE(step.forward ? find->FindNext() : find->FindPrevious());
        // The smaller of anchor and caret is the start of the match, whichever end the caret is
        // at.
        EXPECT_EQ(std::min(view->AnchorOffset(), view->CaretOffset()), step.start);
        EXPECT_EQ(Selected().size(), std::string("countervalue1").size());
    }
    // F3 and Shift+F3 in the log do the same.
    QTest::keyClick(view, Qt::Key_F3);
    // The last step ended on the first match, so F3 goes to the second and Shift+F3 returns to the
    // first.
    EXPECT_EQ(std::min(view->AnchorOffset(), view->CaretOffset()), second);
    QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(std::min(view->AnchorOffset(), view->CaretOffset()), first);
    EXPECT_TRUE(find->Message().isEmpty());
}

TEST_F(FindTest, BeyondAsciiAndNotFound)
{
    // Ä and ä differ in their UTF-8 bytes, so folding only A to Z would not find the line.
    find->SetText("ZÄHLER");
    ASSERT_TRUE(find->FindNext());
    EXPECT_EQ(Selected(), "Zähler");
    ASSERT_TRUE(find->FindPrevious());  // the only one: wraps onto itself
    EXPECT_EQ(Selected(), "Zähler");

    const size_t caret = view->CaretOffset();
    find->SetText("no such text");
    EXPECT_FALSE(find->FindNext());
    EXPECT_EQ(find->Message(), "Not found");
    EXPECT_EQ(view->CaretOffset(), caret) << "a failed search leaves the selection";
    // An empty search text matches nothing and reports failure, rather than an empty match at the
    // caret.
    find->SetText("");
    EXPECT_FALSE(find->FindPrevious());
}

}  // namespace
