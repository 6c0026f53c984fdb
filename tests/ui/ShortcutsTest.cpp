// The log menu's shortcuts wherever the focus is: in each control of the window, in the log,
// in the chart window. A focused control must not take them as keys of its own: with X11's key
// bindings an edit field and the log read Ctrl+E as "end of line". The offscreen platform uses
// other bindings, so each control here takes Ctrl+E as X11's bindings make it do.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "support/FormFixture.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"

namespace {

// Takes Ctrl+E for the control it watches, as a focused QLineEdit or log does with X11's key
// bindings (it accepts the ShortcutOverride event that asks whether the control wants the key).
class TakesCtrlE : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_E)) {
            event->accept();
            return true;
        }
        return false;
    }
};

class ShortcutsTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        form->LogMenu1->SaveDialog = [this](const SaveDialogRequest& request) -> std::optional<SaveDialogAnswer> {
            captions.push_back(request.caption.toStdString());
            return std::nullopt;  // cancelled
        };
        SimulatorOptions logger = Logger(3, 0);
        logger.closeAfterData = false;  // the download runs until it is stopped
        StartSimulator(logger);
    }

    static void Activate(QWidget* window)
    {
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Every control of `window` that can take the focus, the window itself included.
    static std::vector<QWidget*> FocusableControls(QWidget* window)
    {
        std::vector<QWidget*> controls;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->focusPolicy() != Qt::NoFocus && widget->isEnabled() && widget->isVisibleTo(window) &&
                !widget->isWindow())
                controls.push_back(widget);
        if (window->focusPolicy() != Qt::NoFocus)
            controls.push_back(window);
        return controls;
    }

    // Focuses `control` (or, for Connect once disabled, what holds its focus meanwhile) and
    // presses `key` there.
    static void Press(QWidget* control, const QKeySequence& key)
    {
        QWidget* window = control->window();
        Activate(window);
        control->setFocus(Qt::OtherFocusReason);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->window(), window);
        QTest::keySequence(focused, key);
    }

    std::vector<std::string> captions;
};

TEST_F(ShortcutsTest, EveryEntryAnswersItsShortcutFromEveryFocusableControlOfBothWindows)
{
    LogMenu& menu = *form->LogMenu1;
    menu.OpenChart();
    DataWindow* chart = form->DataWindows1->Chart();
    ASSERT_NE(chart, nullptr);
    Activate(form->Widget());
    std::vector<QWidget*> controls = FocusableControls(form->Widget());
    const std::vector<QWidget*> chartControls = FocusableControls(chart);
    ASSERT_GE(controls.size(), 17u);  // 15 edit fields, Connect, the log
    controls.insert(controls.end(), chartControls.begin(), chartControls.end());
    TakesCtrlE takesCtrlE;
    for (QWidget* control : controls)
        control->installEventFilter(&takesCtrlE);

    for (QWidget* control : controls) {
        SCOPED_TRACE((control->window() == chart ? "chart window: " : "main window: ") +
                     std::string(control->metaObject()->className()) + " " + control->objectName().toStdString());
        // The two saves ask for a file (cancelled here).
        const struct {
            QAction* entry;
            const char* caption;
        } saves[] = {{menu.SaveLogAction(), "Save Log As"}, {menu.ExportDataSetsAction(), "Export Data Sets"}};
        for (const auto& save : saves) {
            SCOPED_TRACE(save.caption);
            captions.clear();
            QSignalSpy ran(save.entry, &QAction::triggered);
            Press(control, save.entry->shortcut());
            EXPECT_EQ(ran.count(), 1);
            EXPECT_EQ(captions, std::vector<std::string>{save.caption});
        }
        // Stop Download, while a download runs.
        form->bt_connect->Click();
        ASSERT_TRUE(form->DownloadRunning());
        Press(control, menu.StopDownloadAction()->shortcut());
        EXPECT_FALSE(form->DownloadRunning()) << "Esc did not stop the download";
        EXPECT_EQ(Status(), "Stopped - Connection closed");
        // Chart... shows the chart window and makes it the active one.
        form->Widget()->activateWindow();
        chart->hide();
        Press(control, menu.ChartAction()->shortcut());
        EXPECT_TRUE(chart->isVisible()) << "Ctrl+T did not show the chart";
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
