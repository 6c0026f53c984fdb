// The data window's statistics panel: toggled by Ctrl+I, the figures of the rows between the
// cursors, else of the selection, else of all rows, in the channels' names, recomputed once
// after a burst of changes, and copied as tab-separated text.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/StatisticsPanel.h"
#include "plot/CursorPair.h"
#include "plot/TraceSource.h"
#include "records/StatisticsFixture.h"

namespace {

namespace fx = statistics_fixture;

// Drives the statistics panel through a real, shown window over the twelve rows of the shared
// fixture. Tests change the selection, the cursors or the channel settings, let the event loop run
// with Settle, and then read the panel's source, figures, title or text. Settle matters because a
// visible panel recomputes from the event loop and not inside the change itself. A hidden panel
// computes nothing, so tests that need figures show it first, by shortcut or by its action.
class StatisticsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::Fill(table);
        window = std::make_unique<DataWindow>(table);
        window->resize(1200, 800);
        window->CatchUp();
        window->show();
        // Key clicks and isVisible need a window that is really on screen: a child widget does not
        // count as visible until its ancestors are shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    StatisticsPanel& Panel() const { return window->Statistics(); }
    double TimeOf(size_t row) const { return ChartTime(table.Row(row)); }
    void Settle() const { QCoreApplication::processEvents(); }
    // Takes zero-based rows, both ends included, so Select(1, 4) is four rows. The indexes name
    // column 0 alone; the Rows flag widens them to whole rows, and ClearAndSelect drops the
    // earlier selection.
    void Select(int first, int last) const
    {
        QItemSelectionModel& selection = *window->Table().selectionModel();
        selection.select(QItemSelection(window->Model().index(first, 0), window->Model().index(last, 0)),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString Title() const { return Panel().findChild<QLabel*>(QStringLiteral("statistics-source"))->text(); }

    DataSetTable table;
    std::unique_ptr<DataWindow> window;
};

TEST_F(StatisticsPanelTest, CtrlIShowsThePanelWithTheFiguresOfAllRows)
{
    StatisticsPanel* panel = window->findChild<StatisticsPanel*>(QStringLiteral("statistics-panel"));
    ASSERT_EQ(panel, &Panel());
    EXPECT_FALSE(panel->isVisible());
    QAction* toggle = window->findChild<QAction*>(QStringLiteral("show-statistics"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(panel->Source(), "all rows");
    EXPECT_EQ(panel->Statistics().count, 12u);
    EXPECT_EQ(panel->Statistics().gaps, 1u);
    // The title counts data sets from 1, while firstRow and lastRow count from 0.
    EXPECT_EQ(Title(), "Statistics of all rows: data sets 1 to 12");
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(StatisticsPanelTest, TheCursorsRowsComeBeforeTheSelectionAndTheSelectionBeforeAllRows)
{
    window->findChild<QAction*>(QStringLiteral("show-statistics"))->trigger();
    Select(1, 4);
    Settle();
    EXPECT_EQ(Panel().Source(), "the selected rows");
    EXPECT_EQ(Panel().Statistics().firstRow, 1u);
    EXPECT_EQ(Panel().Statistics().lastRow, 4u);
    EXPECT_EQ(Panel().Statistics().Counter({ChannelId::Kind::Counter, 0}).wraps, 1u);

    // The second cursor before the first: the rows between them either way.
    ChartView& chart = window->Chart();
    // Rows 1 to 4 are still selected here, so the cursors have to win over them. Rows 8 and 5 are
    // put in order: firstRow is 5, lastRow is 8, and the title says 6 to 9.
    chart.SetCursorTime(TimeOf(8));
    chart.SetSecondCursorTime(TimeOf(5));
    Settle();
    EXPECT_EQ(Panel().Source(), "the rows between the cursors");
    EXPECT_EQ(Title(), "Statistics of the rows between the cursors: data sets 6 to 9");
    EXPECT_EQ(Panel().Statistics().firstRow, 5u);
    EXPECT_EQ(Panel().Statistics().lastRow, 8u);
    EXPECT_EQ(Panel().Statistics().gaps, 1u);
    EXPECT_EQ(Panel().Statistics().Counter({ChannelId::Kind::Counter, 1}).resets, 1u);

    // The first cursor stays where it is. One cursor alone bounds no range, so the selection
    // decides again.
    chart.Cursors().ClearSecond();
    Select(2, 3);
    Settle();
    EXPECT_EQ(Panel().Source(), "the selected rows");
    EXPECT_EQ(Panel().Statistics().count, 2u);

    // One row selected is only the current row: the figures are of all rows again.
    Select(6, 6);
    Settle();
    EXPECT_EQ(Panel().Source(), "all rows");
    EXPECT_EQ(Panel().Statistics().count, 12u);
}

TEST_F(StatisticsPanelTest, ABurstOfChangesIsComputedOnceAfterItAndNothingWhileHidden)
{
    Select(1, 4);
    // Events are run before the check, so a count of 0 shows that the hidden panel skipped the
    // work, not that the work was still waiting.
    Settle();
    EXPECT_EQ(Panel().Statistics().count, 0u) << "hidden: nothing computed";
    // No Settle follows: showing the panel must compute the four selected rows within the trigger
    // itself.
    window->findChild<QAction*>(QStringLiteral("show-statistics"))->trigger();
    EXPECT_EQ(Panel().Statistics().count, 4u) << "shown: computed at once";
    // Ten rows, then eleven, with no events run between them. The count stays at 4 until Settle
    // and then goes straight to 11.
    Select(0, 9);
    Select(0, 10);
    EXPECT_EQ(Panel().Statistics().count, 4u) << "not yet: the changes are coalesced";
    Settle();
    EXPECT_EQ(Panel().Statistics().count, 11u);
}

TEST_F(StatisticsPanelTest, OnlyShownChannelsInTheirNamesAndCopiedAsTabSeparatedText)
{
    ChannelSettings channels;
    channels.Set({ChannelId::Kind::Counter, 1}, {"Strokes", "kst", 0.5, 10, true});
    // The last field, false, hides the channel. With every alarm hidden, no line of the text may
    // name one.
    for (int i = 0; i < ChannelId::CountOf(ChannelId::Kind::Alarm); ++i)
        channels.Set({ChannelId::Kind::Alarm, i}, {"", "", 1, 0, false});
    window->SetChannels(channels);
    window->findChild<QAction*>(QStringLiteral("show-statistics"))->trigger();
    Settle();

    const QString text = Panel().Text();
    EXPECT_TRUE(text.startsWith("First\t2010-05-01T03:00:00.000+02:00\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nCounterValue1\tStrokes\tkst\t15\t85\t50\t60\t40\t50\t")) << text.toStdString();
    EXPECT_FALSE(text.contains("Alarms.")) << "hidden channels are left out";
    // This input was given no setting, so its identifier also stands where a named channel shows
    // its name.
    EXPECT_TRUE(text.contains("\nInputs.3\tInputs.3\t11.000\t1\t0\t0\n"));

    // Cleared before each way of copying, so that text left by an earlier copy cannot satisfy the
    // comparison.
    QApplication::clipboard()->clear();
    Panel().findChild<QPushButton*>(QStringLiteral("statistics-copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    QApplication::clipboard()->clear();
    // The key goes to the panel's text widget, because Ctrl+C has to act on the figures there and
    // not on the table's rows.
    Panel().findChild<QWidget*>(QStringLiteral("statistics-text"))->setFocus();
    QTest::keyClick(Panel().findChild<QWidget*>(QStringLiteral("statistics-text")), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text) << "Ctrl+C in the panel copies its figures, not table rows";
}

}  // namespace
