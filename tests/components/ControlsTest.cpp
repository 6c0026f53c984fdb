// Controls on a form: placement inside group boxes, clicks through the application,
// the focus chain by tab order, the status line, and the scrolling client area.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include <memory>

#include "EventLoopHelpers.h"
#include "platform/components/Form.h"
#include "platform/components/Memo.h"

namespace {

// These tests drive form controls from both sides: values set on a control are read back from it
// and from the Qt widget behind it, and input sent to the widget is observed on the control.
// Controls are built inside each test body on the fixture's form, or on a group box that sits on
// it. Tests that check positions on screen, mouse clicks or Tab show the form first. Exceptions
// leaving a handler end up as text in the inherited errors list.
class ControlsTest : public ErrorBoxTest {
protected:
    // Built before the test body and destroyed after it, so controls declared in a test go away
    // while their form still exists.
    TForm form;
};

TEST_F(ControlsTest, ControlsSitInTheirParentsClientArea)
{
    form.SetClientExtent(300, 200);
    TGroupBox box(&form);
    box.SetBounds(16, 8, 265, 105);
    box.SetCaption("Connection");
    TEdit edit(&box);
    edit.SetBounds(8, 32, 105, 21);
    edit.SetText("127.0.0.9");
    TLabel label(&box);
    label.SetBounds(8, 16, 51, 13);
    label.SetCaption("IP Address");

    EXPECT_EQ(box.Widget()->parentWidget(), form.ClientWidget());
    EXPECT_EQ(edit.Widget()->parentWidget(), box.Widget());
    EXPECT_EQ(edit.Parent(), &box);
    // From the group box's own top-left corner, its frame and caption inside its bounds.
    form.Show();
    // Expected at (24, 40) in the client area; a style margin added by the group box would shift
    // it.
    EXPECT_EQ(edit.Widget()->mapTo(form.ClientWidget(), QPoint(0, 0)), QPoint(16 + 8, 8 + 32));
    EXPECT_EQ(edit.Left(), 8);
    EXPECT_EQ(edit.Top(), 32);
    EXPECT_EQ(edit.Width(), 105);
    EXPECT_EQ(edit.Height(), 21);
    EXPECT_TRUE(edit.Widget()->isVisible());
    EXPECT_EQ(box.Caption(), "Connection");
    EXPECT_EQ(qobject_cast<QGroupBox*>(box.Widget())->title(), "Connection");
    EXPECT_EQ(edit.Text(), "127.0.0.9");
    EXPECT_EQ(label.Caption(), "IP Address");
}

TEST_F(ControlsTest, EnabledIsTheControlsOwnState)
{
    TGroupBox box(&form);
    TButton button(&box);
    box.SetEnabled(false);
    EXPECT_TRUE(button.Enabled());
    // Qt reports the effective state, which a disabled ancestor turns off, while Enabled() reports
    // only the button's own flag.
    EXPECT_FALSE(button.Widget()->isEnabled());
    button.SetEnabled(false);
    box.SetEnabled(true);
    EXPECT_FALSE(button.Enabled());
}

TEST_F(ControlsTest, RealAndSimulatedClicksRaiseOnClickThroughTheApplication)
{
    TButton button(&form);
    button.SetBounds(0, 0, 73, 25);
    button.SetCaption("Connect");
    int clicks = 0;
    button.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &button);
        ++clicks;
        // The exception must not escape either click: the second click and the count of 2 depend
        // on both calls returning normally.
        throw Exception("'x' ist kein gültiger Integerwert");
    };
    form.Show();
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    button.Click();
    EXPECT_EQ(clicks, 2);
    // One entry per click, with a full stop added to the thrown text.
    EXPECT_EQ(errors, std::vector<std::string>(2, "'x' ist kein gültiger Integerwert."));

    // A disabled button takes no real click.
    button.SetEnabled(false);
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(qobject_cast<QPushButton*>(button.Widget())->text(), "Connect");
}

TEST_F(ControlsTest, FocusChainFollowsTabOrderNotCreationOrder)
{
    // Created before the other group but given the later tab order, so the two orders disagree.
    // Held by pointer so that the groups can be destroyed before the controls on them.
    auto second = std::make_unique<TGroupBox>(&form);
    auto first = std::make_unique<TGroupBox>(&form);
    TEdit c(second.get());
    TEdit a(first.get());
    TButton b(first.get());
    TLabel label(second.get());  // unfocusable, created between the edits
    TEdit d(second.get());
    TMemo memo(&form);
    memo.SetTabOrder(2);
    d.SetTabOrder(1);
    c.SetTabOrder(0);
    b.SetTabOrder(1);
    a.SetTabOrder(0);
    first->SetTabOrder(0);
    second->SetTabOrder(1);

    EXPECT_EQ(a.TabOrder(), 0);
    EXPECT_EQ(d.TabOrder(), 1);
    // Tab orders count within one parent, so a and c can both be 0. The groups' order comes first,
    // then the order inside each: a, b, then c, d, then the memo.
    const std::vector<QWidget*> chain{a.Widget(), b.Widget(), c.Widget(), d.Widget(), memo.Widget()};
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i]->nextInFocusChain(), chain[i + 1]);
    }

    // Tab walks the same way.
    form.Show();
    a.Widget()->setFocus();
    for (size_t i = 1; i < chain.size(); ++i) {
        QTest::keyClick(chain[i - 1], Qt::Key_Tab);
        EXPECT_EQ(form.Widget()->focusWidget(), chain[i]) << i;
    }
    // No expectations follow; the teardown only has to run through, with the edits, button and
    // label outliving their groups.
    memo.SetTabOrder(-1);
    second.reset();  // destroys the widgets of c, d and the label with it
    first.reset();
}

TEST_F(ControlsTest, ControlsOutlivingTheirParentsWidgetAreHarmless)
{
    auto box = std::make_unique<TGroupBox>(&form);
    auto edit = std::make_unique<TEdit>(box.get());
    box.reset();
    EXPECT_EQ(edit->Widget(), nullptr);
    edit.reset();  // must not delete the widget a second time
}

TEST_F(ControlsTest, StatusLineKeepsTheSystemStatusBarFontAndOneText)
{
    TStatusBar status(&form);
    // Qt hands a parent's font down to children without their own, so this one would show up in
    // the status bar if it were inherited.
    QFont windowFont("MS Sans Serif");
    windowFont.setPixelSize(23);
    form.Widget()->setFont(windowFont);

    const QFont systemFont = QApplication::font("QStatusBar");
    EXPECT_EQ(status.Widget()->font().family(), systemFont.family());
    // Qt gives -1 for whichever unit a font was not set in, so both sizes are compared.
    EXPECT_EQ(status.Widget()->font().pixelSize(), systemFont.pixelSize());
    EXPECT_EQ(status.Widget()->font().pointSizeF(), systemFont.pointSizeF());
    EXPECT_TRUE(qobject_cast<QStatusBar*>(status.Widget())->isSizeGripEnabled());

    EXPECT_EQ(status.SimpleText(), "");
    status.SetSimpleText("Connected");
    status.SetSimpleText("no Connection");
    EXPECT_EQ(status.SimpleText(), "no Connection");
    status.SetSimpleText("");
    EXPECT_EQ(status.SimpleText(), "");
}

TEST_F(ControlsTest, FormScrollsBelowTheClientExtentAndKeepsTheBottomControlAlong)
{
    form.SetCaption("Kalvex Digital Logger Client");
    form.SetClientExtent(665, 642);
    form.SetWindowBounds(332, 285, 689, 671);
    TMemo memo(&form);
    memo.SetBounds(16, 120, 649, 473);
    TStatusBar status(&form);
    // These bounds end at 644, past the extent of 642, and are wider than it. Once aligned, only
    // the height of 25 counts: in a 642 high client area the top becomes 617.
    status.SetBounds(0, 619, 681, 25);
    form.AlignBottom(&status);
    form.Show();
    QCoreApplication::processEvents();

    EXPECT_EQ(form.Caption(), "Kalvex Digital Logger Client");
    EXPECT_EQ(form.Widget()->windowTitle(), "Kalvex Digital Logger Client");
    EXPECT_EQ(form.Widget()->frameGeometry().topLeft(), QPoint(332, 285));
    EXPECT_EQ(form.Widget()->frameGeometry().size(), QSize(689, 671));

    QScrollArea* area = form.ScrollArea();
    const auto resize = [&](int width, int height) {
        // Qt's resize leaves out the window frame, whereas SetWindowBounds above includes it.
        form.Widget()->resize(width, height);
        QCoreApplication::processEvents();
    };
    const auto expectStatusAlongTheBottom = [&] {
        const QWidget* client = form.ClientWidget();
        EXPECT_EQ(status.Top() + status.Height(), client->height());
        EXPECT_EQ(status.Left(), 0);
        EXPECT_EQ(status.Width(), client->width());
        EXPECT_EQ(status.Height(), 25);
    };

    resize(1000, 900);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(form.ClientWidget()->size(), QSize(1000, 900));
    EXPECT_EQ(memo.Left(), 16);
    EXPECT_EQ(memo.Top(), 120);
    expectStatusAlongTheBottom();

    resize(400, 300);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // The client area stops shrinking at its extent and the scroll bars cover the rest.
    EXPECT_EQ(form.ClientWidget()->size(), QSize(665, 642));
    expectStatusAlongTheBottom();
    // Scrolling moves the whole layout, status line included.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QPoint statusInWindow = status.Widget()->mapTo(form.Widget(), QPoint(0, 0));
    EXPECT_EQ(statusInWindow.y() + status.Height(), area->viewport()->height());

    // Only one side too small: only that side scrolls.
    resize(800, 300);
    // 800 leaves 135 pixels beyond the extent's 665, room enough for the vertical bar.
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    expectStatusAlongTheBottom();

    form.Close();
    EXPECT_FALSE(form.Widget()->isVisible());
}

}  // namespace
