// The data window's Find bar offscreen: Ctrl+F opens it, Enter and F3 go to the next hit and
// Shift+F3 to the previous, each moving the first cursor and the table's selection; Find All
// lists every hit in the window's zone, jumps on click and copies as text; Esc closes it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "dataview/FindBar.h"
#include "plot/ChartCursor.h"
#include "records/FindFixture.h"
#include "ui/MenuShortcutsFirst.h"

namespace {

namespace fx = find_fixture;

class FindBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::Fill(table);
        window = std::make_unique<DataWindow>(table);
        window->SetChannels(fx::Channels());
        window->SetZone(*DisplayZone::Named(QStringLiteral("Europe/Berlin")));
        window->CatchUp();
    }
    FindBar& Bar() const { return window->Find(); }
    // The table's chosen row, and whether the chart's first cursor and the selection agree.
    int ChosenRow() const
    {
        const int row = window->Table().currentIndex().row();
        EXPECT_EQ(window->Chart().Cursor().Row(), static_cast<size_t>(row)) << "the first cursor stands elsewhere";
        EXPECT_TRUE(window->Table().selectionModel()->isRowSelected(row, {})) << "the row is not selected";
        return row;
    }
    void Show()
    {
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    DataSetTable table;
    std::unique_ptr<DataWindow> window;
};

TEST_F(FindBarTest, CtrlFOpensTheBarAndTheKeysStepThroughTheHits)
{
    Show();
    EXPECT_FALSE(Bar().isVisible());
    window->Table().setFocus();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar().isVisible());
    EXPECT_TRUE(Bar().Field().hasFocus());
    EXPECT_FALSE(Bar().Field().placeholderText().isEmpty());

    QTest::keyClicks(&Bar().Field(), QStringLiteral("Valve 3 rises"));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        const char* status;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, 1, "hit 1 of 2"},
        {Qt::Key_F3, Qt::NoModifier, 11, "hit 2 of 2"},
        {Qt::Key_F3, Qt::NoModifier, 1, "hit 1 of 2, from the start"},
        {Qt::Key_F3, Qt::ShiftModifier, 11, "hit 2 of 2, from the end"},
        {Qt::Key_F3, Qt::ShiftModifier, 1, "hit 1 of 2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status);
        QTest::keyClick(&Bar().Field(), step.key, step.modifiers);
        EXPECT_EQ(ChosenRow(), step.row);
        EXPECT_EQ(Bar().StatusText().toStdString(), step.status);
    }
    // F3 works from the table too, where the row was chosen.
    window->Table().setFocus();
    QTest::keyClick(&window->Table(), Qt::Key_F3);
    EXPECT_EQ(ChosenRow(), 11);

    Bar().Field().setFocus();
    QTest::keyClick(&Bar().Field(), Qt::Key_Escape);
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_TRUE(window->isVisible()) << "Esc closes the bar, not the window";
}

TEST_F(FindBarTest, NextAndPreviousGoFromTheChosenRowAndSayWhatTheyFound)
{
    const struct {
        const char* expression;
        int chosen;  // -1: none
        bool next;
        int row;     // where the chosen row is after it
        const char* status;
    } cases[] = {
        {"Alarms changes", 5, true, 6, "hit 2 of 4"},
        {"Alarms changes", 6, false, 5, "hit 1 of 4"},
        {"Alarms changes", 4, false, 8, "hit 4 of 4, from the end"},
        {"gap > 1h", 0, true, 6, "hit 2 of 2"},
        {"gap > 1h", -1, true, 0, "hit 1 of 2"},  // nothing chosen: from the start
        {"gap > 1h", -1, false, 6, "hit 2 of 2"},
        {"Pump 1 runtime above 435", 3, true, 7, "hit 2 of 2"},
        {"Outputs.0 changes", 4, true, 4, "no hit"},
        {"Inputs.33 rises", 4, true, 4, "not an expression: unknown channel 'Inputs.33'; a channel is an id"},
        {"", 4, true, 4, "not an expression: the expression is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " from " + std::to_string(c.chosen));
        window->Table().selectionModel()->clear();
        if (c.chosen >= 0)
            window->SelectRow(static_cast<size_t>(c.chosen));
        ASSERT_EQ(window->Table().currentIndex().row(), c.chosen);
        Bar().Field().setText(QString::fromUtf8(c.expression));
        EXPECT_EQ(c.next ? Bar().FindNext() : Bar().FindPrevious(), c.row != c.chosen);
        EXPECT_EQ(window->Table().currentIndex().row(), c.row);
        EXPECT_TRUE(Bar().StatusText().startsWith(QString::fromUtf8(c.status))) << Bar().StatusText().toStdString();
    }
}

TEST_F(FindBarTest, FindAllListsEveryHitJumpsOnClickAndCopies)
{
    Show();
    Bar().Open();
    Bar().Field().setText(QStringLiteral("Inputs.3 changes"));
    window->findChild<QPushButton*>(QStringLiteral("find-all-button"))->click();
    QListView& list = Bar().HitList();
    ASSERT_TRUE(list.isVisible());
    ASSERT_EQ(list.model()->rowCount(), 3);
    EXPECT_EQ(Bar().StatusText().toStdString(), "3 hits");
    // Times in the window's zone, as its table writes them.
    const QString all = QStringLiteral("2010-05-01 05:00:00.000 +02:00  data set 2  Valve 3 0 -> 1\n"
                                       "2010-05-01 05:00:20.000 +02:00  data set 4  Valve 3 1 -> 0\n"
                                       "2010-05-01 06:31:30.000 +02:00  data set 12  Valve 3 0 -> 1\n");
    EXPECT_EQ(Bar().HitsText(), all);
    // The UTC toggle writes them again in UTC, and back.
    window->ShowUtc(true);
    EXPECT_TRUE(Bar().HitsText().startsWith(QStringLiteral("2010-05-01 03:00:00.000 +00:00  data set 2  Valve 3 0 -> 1\n")))
        << Bar().HitsText().toStdString();
    window->ShowUtc(false);
    EXPECT_EQ(Bar().HitsText(), all);

    // A click goes to the hit's data set.
    const QModelIndex second = list.model()->index(1, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(second).center());
    EXPECT_EQ(ChosenRow(), 3);
    EXPECT_EQ(Bar().StatusText().toStdString(), "hit 2 of 3");

    // Ctrl+C copies the selected lines; with none selected, all of them.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), all.section(QLatin1Char('\n'), 1, 1) + QLatin1Char('\n'));
    list.selectionModel()->clear();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), all);

    // A new download clears the table, and the hits of the old one go with it.
    Bar().Field().setText(QStringLiteral("Inputs.3 changes"));
    ASSERT_TRUE(Bar().FindAll());
    table.Clear();
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(Bar().HitsText(), QString());
    EXPECT_EQ(Bar().StatusText(), QString());
    QTest::qWait(20);  // a repaint reads no row of the old table
    fx::Fill(table);
    window->CatchUp();

    // Nothing found: the list goes.
    Bar().Field().setText(QStringLiteral("Outputs.0 changes"));
    EXPECT_FALSE(Bar().FindAll());
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(Bar().StatusText().toStdString(), "no hit");
}

// Esc is the log's Stop Download in a data window while a download runs, and it must stay
// so with the focus in the bar; without a download running, Esc closes the bar.
TEST_F(FindBarTest, EscStopsARunningDownloadFirstAndOtherwiseClosesTheBar)
{
    int stops = 0;
    QAction stop(QStringLiteral("Stop Download"));
    stop.setShortcut(QKeySequence(Qt::Key_Escape));
    stop.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&stop, &QAction::triggered, [&stops] { ++stops; });
    window->addAction(&stop);
    MenuShortcutsFirst first({&stop});
    first.AddWindow(window.get());
    Show();
    Bar().Open();
    ASSERT_TRUE(Bar().Field().hasFocus());

    stop.setEnabled(true);  // a download runs
    QTest::keyClick(&Bar().Field(), Qt::Key_Escape);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(Bar().isVisible());

    stop.setEnabled(false);
    QTest::keyClick(&Bar().Field(), Qt::Key_Escape);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(Bar().isVisible());
}

TEST_F(FindBarTest, TheEditMenuHoldsFindWithItsKeys)
{
    const struct {
        const char* name;
        QKeySequence keys;
    } commands[] = {
        {"find", QKeySequence(QStringLiteral("Ctrl+F"))},
        {"find-next", QKeySequence(Qt::Key_F3)},
        {"find-previous", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const auto* action = window->findChild<QAction*>(QLatin1String(command.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), command.keys);
    }
    // F3 with nothing to find opens the bar to take it.
    window->findChild<QAction*>(QStringLiteral("find-next"))->trigger();
    EXPECT_FALSE(Bar().isHidden());
}

}  // namespace
