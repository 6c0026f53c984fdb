// The data window by keyboard: a menu bar with every command and its shortcut, F6 and
// Ctrl+Tab between the parts, Tab out of the table; and what the channels say reaches the
// legend and the gaps.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "dataview/CursorPanel.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "plot/PlotGaps.h"

namespace {

constexpr uint32_t T0 = 1272675600;

std::unique_ptr<DataSetTable> Rows()
{
    auto table = std::make_unique<DataSetTable>();
    for (uint32_t i = 0; i < 40; ++i) {
        DataSetRecord row;
        row.TimeSecs = T0 + i + (i >= 20 ? 3 : 0);  // a pause of three steps after the 20th
        row.CounterValue[0] = i;
        table->Append(row, 2);
    }
    return table;
}

TEST(DataWindowKeysTest, EveryCommandHasAMenuEntryAndAShortcutOfItsOwn)
{
    const auto table = Rows();
    DataWindow window(*table);
    const auto* bar = window.findChild<QMenuBar*>(QStringLiteral("data-menu"));
    ASSERT_NE(bar, nullptr);
    std::set<QString> names;
    std::set<QString> keys;
    for (QAction* menuAction : bar->actions()) {
        ASSERT_NE(menuAction->menu(), nullptr) << menuAction->text().toStdString();
        for (QAction* action : menuAction->menu()->actions()) {
            if (action->isSeparator() || action->menu())
                continue;  // a submenu is reached by a command of its own (Series..., Earlier Downloads...)
            SCOPED_TRACE(action->text().toStdString());
            EXPECT_FALSE(action->shortcut().isEmpty());
            EXPECT_TRUE(keys.insert(action->shortcut().toString()).second)
                << "shortcut taken twice: " << action->shortcut().toString().toStdString();
            names.insert(action->objectName());
        }
    }
    // The commands that had no menu and no key before.
    for (const char* name : {"open-archive", "channels", "export-selection", "series-popup", "fold-constant-bits",
                             "earlier-downloads-popup", "show-statistics", "show-utc", "go-to-time", "print",
                             "export-chart", "copy-rows", "fit-all", "next-part", "save-view", "open-view",
                             "restore-last-view"})
        EXPECT_TRUE(names.count(QLatin1String(name))) << name;
}

TEST(DataWindowKeysTest, F6AndCtrlTabMoveBetweenThePartsAndTabLeavesTheTable)
{
    const auto table = Rows();
    DataWindow window(*table);
    window.resize(1200, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTableView& rows = window.Table();
    rows.setFocus();
    ASSERT_TRUE(rows.hasFocus());

    // Tab goes on to the next widget, never from cell to cell.
    QTest::keyClick(&rows, Qt::Key_Tab);
    EXPECT_FALSE(rows.hasFocus());

    // F6 from the table: the cursor panel; again: round to the chart, then the table.
    rows.setFocus();
    QTest::keyClick(&rows, Qt::Key_F6);
    EXPECT_TRUE(window.Chart().Panel().hasFocus()) << QApplication::focusWidget()->metaObject()->className();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(window.Chart().hasFocus() || window.Chart().isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(rows.hasFocus());
    QTest::keyClick(&rows, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(window.Chart().hasFocus() || window.Chart().isAncestorOf(QApplication::focusWidget()));
    // QTest leaves the last modifier held for the application: let it go for the tests after.
    QTest::keyRelease(&rows, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(QApplication::keyboardModifiers(), Qt::NoModifier);
}

TEST(DataWindowKeysTest, AHiddenChannelLeavesTheLegendAndTheDevicesGapIsShown)
{
    const auto table = Rows();
    DataWindow window(*table);
    window.Chart().ReplotNow();
    EXPECT_EQ(window.Chart().Legend()->itemCount(), 9);
    EXPECT_TRUE(window.Chart().Gaps().All().empty()) << "three steps are no gap by the data";

    ChannelSettings channels;
    ChannelSetting hidden;
    hidden.shown = false;
    channels.Set({ChannelId::Kind::Counter, 5}, hidden);
    channels.SetGapSeconds(2);
    window.SetChannels(channels);
    window.Chart().ReplotNow();
    EXPECT_EQ(window.Chart().Legend()->itemCount(), 8);
    for (int i = 0; i < window.Chart().Legend()->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(window.Chart().Legend()->item(i));
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->plottable()->name(), QStringLiteral("CounterValue5"));
    }
    ASSERT_EQ(window.Chart().Gaps().All().size(), 1u) << "the device's own limit of 2 s";
    EXPECT_EQ(window.Chart().Gaps().All()[0].rowAfter, 20u);
    EXPECT_TRUE(window.Model().GapBefore(20));

    channels.Set({ChannelId::Kind::Counter, 5}, ChannelSetting());
    window.SetChannels(channels);
    EXPECT_EQ(window.Chart().Legend()->itemCount(), 9);
}

TEST(DataWindowKeysTest, AWindowOpensWithinTheScreenWhateverSizeWasKept)
{
    const auto table = Rows();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    {
        DataWindow large(*table);
        large.resize(screen * 3);  // kept from a larger screen, or a scale of 3
    }
    DataWindow again(*table);
    EXPECT_LE(again.width(), screen.width());
    EXPECT_LE(again.height(), screen.height());
}

}  // namespace
