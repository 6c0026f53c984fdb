// The data window as the user reads it: the table beside the chart, following a download,
// Go to Time, copy and CSV of a selection, both cursors in step with the table, and the
// files and prints that say what they show.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dataview/ChartFile.h"
#include "dataview/ChartView.h"
#include "dataview/CursorText.h"
#include "dataview/DataContext.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/GoToTimeDialog.h"
#include "plot/ChartCursor.h"
#include "plot/ChartPage.h"
#include "plot/CursorPair.h"
#include "records/DataSetCsvFormat.h"
#include "support/FileText.h"
#include "support/Poppler.h"

namespace {

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC, 03:00:00 at +02:00

DataSetRecord Row(uint32_t second, uint16_t outputs, uint32_t counter0, uint32_t errors1)
{
    DataSetRecord row;
    row.TimeSecs = T0 + second;
    row.TimeMSecs = 250;
    row.Outputs = outputs;
    row.Alarms = 0x80000001u;
    row.CounterValue[0] = counter0;
    row.ErrorCounter[1] = errors1;
    return row;
}

// The chart's key of a data set: its UTC moment.
double At(uint32_t second)
{
    return T0 + second + 0.25;
}

DisplayZone Zone(const char* name)
{
    return *DisplayZone::Named(QString::fromLatin1(name));
}

bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000)
        QTest::qWait(10);
    return condition();
}

class DataWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (uint32_t i = 0; i < 5; ++i)
            table.Append(Row(i * 10, static_cast<uint16_t>(i == 2 ? 0x0003 : 0x0001), 10 + i / 2, i >= 3), 2);
        window = std::make_unique<DataWindow>(table);
        window->DeviceName = [] { return QStringLiteral("press-1"); };
        window->CatchUp();
    }

    QString Cell(int row, int column) const
    {
        return window->Model().data(window->Model().index(row, column)).toString();
    }
    int CurrentRow() const { return window->Table().currentIndex().row(); }

    DataSetTable table;
    std::unique_ptr<DataWindow> window;
};

TEST_F(DataWindowTest, TheTableShowsEachDataSetAsTheLogDoes)
{
    QAbstractItemModelTester tester(&window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const DataSetModel& model = window->Model();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 14);
    const struct {
        int column;
        const char* header;
        const char* text;
    } cells[] = {
        {DataSetModel::NumberColumn, "Data set", "3"},
        {DataSetModel::TimeColumn, "Time", "2010-05-01 03:00:20.250 +02:00"},
        {DataSetModel::FirstCounterColumn, "CounterValue0", "11"},
        {DataSetModel::FirstErrorColumn + 1, "ErrorCounter1", "0"},
        {DataSetModel::OutputsColumn, "Outputs", "0003"},
        {DataSetModel::InputsColumn, "Inputs", "0000"},
        {DataSetModel::AlarmsColumn, "Alarms", "80000001"},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.header);
        EXPECT_EQ(model.headerData(cell.column, Qt::Horizontal).toString().toStdString(), cell.header);
        EXPECT_EQ(Cell(2, cell.column).toStdString(), cell.text);
    }
    const auto tip = [&](int column) {
        return model.data(model.index(2, column), Qt::ToolTipRole).toString().toStdString();
    };
    EXPECT_EQ(tip(DataSetModel::OutputsColumn), "Outputs.0, Outputs.1 set");
    EXPECT_EQ(tip(DataSetModel::InputsColumn), "No bit set");
    EXPECT_EQ(tip(DataSetModel::AlarmsColumn), "Alarms.0, Alarms.31 set");

    EXPECT_EQ(window->StatusLineText().toStdString(),
              "5 data sets, 2010-05-01 03:00:00 +02:00 to 2010-05-01 03:00:40 +02:00, Europe/Berlin");
    EXPECT_EQ(window->windowTitle().toStdString(),
              "press-1, 2010-05-01 03:00 +02:00 to 2010-05-01 03:00 +02:00 - Kalvex Digital Logger Client");
    // The time axis says its zone.
    EXPECT_EQ(window->Chart().Plot()->axisRect(1)->axis(QCPAxis::atBottom)->label().toStdString(),
              "Time in Europe/Berlin");
}

TEST_F(DataWindowTest, FollowsADownloadInBatchesAndStaysWhereTheUserScrolled)
{
    window->resize(900, 400);
    window->show();
    QTableView& view = window->Table();
    QScrollBar& bar = *view.verticalScrollBar();
    QSignalSpy inserts(&window->Model(), &QAbstractItemModel::rowsInserted);
    for (uint32_t i = 5; i < 2000; ++i)
        table.Append(Row(i * 10, 1, 12, 1), 2);
    EXPECT_EQ(window->Model().rowCount(), 5);  // announced a moment later, not one by one
    ASSERT_TRUE(WaitFor([&] { return window->Model().rowCount() == 2000; }));
    EXPECT_EQ(inserts.size(), 1);
    EXPECT_EQ(window->StatusLineText().left(12).toStdString(), "2,000 data s");
    // It was at its end (all rows fitted): it follows to the new end.
    EXPECT_EQ(bar.value(), bar.maximum());

    // Scrolled up by the user, it stays there while rows come in.
    bar.setValue(100);
    const int endBefore = bar.maximum();
    for (uint32_t i = 2000; i < 2100; ++i)
        table.Append(Row(i * 10, 1, 12, 1), 2);
    ASSERT_TRUE(WaitFor([&] { return window->Model().rowCount() == 2100; }));
    EXPECT_EQ(bar.value(), 100);
    // Back at the end, it follows again. The user scrolls on what the view shows, so the view
    // lays out the new rows first (a moment after the row count; a slow machine shows the gap).
    ASSERT_TRUE(WaitFor([&] { return bar.maximum() == endBefore + 100; })) << bar.maximum();
    bar.setValue(bar.maximum());
    table.Append(Row(30000, 1, 12, 1), 2);
    ASSERT_TRUE(WaitFor([&] { return window->Model().rowCount() == 2101; }));
    // The view scrolls once it has laid out the new row, which may come after the row count.
    EXPECT_TRUE(WaitFor([&] { return bar.value() == bar.maximum(); })) << bar.value() << " of " << bar.maximum();

    // Connect clears the table: the rows go at once.
    table.Clear();
    EXPECT_EQ(window->Model().rowCount(), 0);
    EXPECT_EQ(window->StatusLineText().toStdString(), "No data sets.");
}

TEST_F(DataWindowTest, GoToTimeSelectsTheDataSetAtOrBeforeItAndPlacesTheCursor)
{
    const struct {
        const char* typed;
        int row;
    } cases[] = {
        {"2010-05-01 03:00:25", 2}, {"2010-05-01T03:00:30.250", 3}, {"2010-05-01 03:00:30", 2},
        {"2010-05-02", 4},          {"2010-04-30 12:00", 0},
        // The window's own form, and a date alone as its 0:00:00, as the command line takes them.
        {"1.5.2010 3:00:25", 2},    {" 01.05.2010 03:00:30.250 ", 3}, {"2.5.2010", 4}, {"30.4.2010", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(window->GoToTime(QString::fromLatin1(c.typed)));
        EXPECT_EQ(CurrentRow(), c.row);
        EXPECT_EQ(window->Chart().Cursor().Row(), static_cast<size_t>(c.row));
    }
    for (const char* bad : {"", "yesterday", "2010-13-01", "2010-05-01 25:00"}) {
        EXPECT_FALSE(window->GoToTime(QString::fromLatin1(bad))) << bad;
        EXPECT_TRUE(window->SavedText().startsWith("Not a time")) << bad;
    }
    // Ctrl+G asks for the time.
    window->GoToTimeDialog = [] { return std::optional<QString>(QStringLiteral("2010-05-01 03:00:11")); };
    window->findChild<QAction*>("go-to-time")->trigger();
    EXPECT_EQ(CurrentRow(), 1);
}

// The status line says what is still true: a refused time goes once a time is gone to, and
// nothing said of a table stays once a new download clears it.
TEST_F(DataWindowTest, TheStatusLineSaysOnlyWhatIsStillTrue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("shift.csv");
    const std::string saved = "Saved 1 data set to " + QDir::toNativeSeparators(path).toStdString();

    EXPECT_FALSE(window->GoToTime(QStringLiteral("yesterday")));
    EXPECT_TRUE(window->SavedText().startsWith("Not a time")) << window->SavedText().toStdString();
    EXPECT_TRUE(window->GoToTime(QStringLiteral("2010-05-01 03:00:25")));
    EXPECT_EQ(window->SavedText().toStdString(), "");

    window->ExportSelection(path);  // the row gone to
    EXPECT_EQ(window->SavedText().toStdString(), saved);
    // A time gone to says nothing, so what was saved stays said; a refused one replaces it.
    EXPECT_TRUE(window->GoToTime(QStringLiteral("2010-05-01 03:00:25")));
    EXPECT_EQ(window->SavedText().toStdString(), saved);
    EXPECT_FALSE(window->GoToTime(QStringLiteral("25:00")));
    EXPECT_TRUE(window->SavedText().startsWith("Not a time"));
    window->ExportSelection(path);
    EXPECT_EQ(window->SavedText().toStdString(), saved);

    // Connect clears the table for the next download.
    table.Clear();
    EXPECT_EQ(window->SavedText().toStdString(), "");
}

// Go to Time offers where the user looks, and a text that is no time keeps it open with
// the reason, as the window itself asks.
TEST_F(DataWindowTest, GoToTimeOffersTheCursorsTimeAndStaysOpenUntilATimeIsGiven)
{
    EXPECT_EQ(window->GoToTimeSuggestion().toStdString(), "");
    window->SelectRow(3);
    EXPECT_EQ(window->GoToTimeSuggestion().toStdString(), "2010-05-01 03:00:30.250");

    std::string offered, refused;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = window->findChild<GoToTimeDialog*>();
        ASSERT_NE(dialog, nullptr);
        auto* text = dialog->findChild<QLineEdit*>("go-to-time-text");
        offered = text->text().toStdString();
        text->setText(QStringLiteral("1.5.2010 25:00:00"));
        dialog->accept();
        stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        refused = dialog->ProblemText().toStdString();
        text->setText(QStringLiteral("1.5.2010 3:00:15"));
        dialog->accept();
    });
    window->findChild<QAction*>("go-to-time")->trigger();
    EXPECT_EQ(offered, "2010-05-01 03:00:30.250");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refused.rfind("Not a time: \"1.5.2010 25:00:00\"", 0), 0u) << refused;
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(window->SavedText().toStdString(), "");
}

// Export Selection suggests a name from the selected rows' range, not the whole table's.
TEST_F(DataWindowTest, ExportSelectionNamesTheSelectionsRange)
{
    table.Append(Row(3600, 1, 12, 0), 2);      // 04:00
    table.Append(Row(2 * 3600, 1, 12, 0), 2);  // 05:00
    window->CatchUp();
    QString suggested;
    window->ExportSelectionDialog = [&](const QString& name) {
        suggested = name;
        return std::nullopt;
    };
    window->Table().selectRow(5);
    window->findChild<QAction*>("export-selection")->trigger();
    EXPECT_EQ(suggested.toStdString(), "press-1_2010-05-01_0400+0200_2010-05-01_0400+0200.csv");
    window->Table().clearSelection();
    window->findChild<QAction*>("export-selection")->trigger();
    EXPECT_EQ(suggested.toStdString(), "press-1_2010-05-01_0300+0200_2010-05-01_0500+0200.csv");
}

TEST_F(DataWindowTest, SelectedRowsCopyAsTabSeparatedTextAndExportAsTheCsvColumns)
{
    QTableView& view = window->Table();
    view.selectionModel()->select(QItemSelection(window->Model().index(1, 0), window->Model().index(2, 13)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.selectionModel()->select(window->Model().index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(window->SelectedRows(), (RowRuns{{1, 2}, {4, 4}}));

    window->CopySelection();
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 5) << QApplication::clipboard()->text().toStdString();  // header, 3 rows, ""
    EXPECT_EQ(lines[0].toStdString(),
              "Data set\tTime\tCounterValue0\tCounterValue1\tCounterValue2\tCounterValue3\tCounterValue4\t"
              "CounterValue5\tErrorCounter0\tErrorCounter1\tErrorCounter2\tOutputs\tInputs\tAlarms");
    EXPECT_EQ(lines[1].toStdString(), "2\t2010-05-01 03:00:10.250 +02:00\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0001\t0000\t80000001");
    EXPECT_TRUE(lines[3].startsWith("5\t")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString suggested;
    window->ExportSelectionDialog = [&](const QString& name) {
        suggested = name;
        return std::optional<QString>(dir.filePath(name));
    };
    window->findChild<QAction*>("export-selection")->trigger();
    EXPECT_EQ(suggested.toStdString(), "press-1_2010-05-01_0300+0200_2010-05-01_0300+0200.csv");
    const std::string csv = ReadFileText(dir.filePath(suggested));
    const std::string expected = DataSetCsvHeader() + DataSetCsvRow(table.Row(1).ToDataSet(), 2) +
                                 DataSetCsvRow(table.Row(2).ToDataSet(), 2) + DataSetCsvRow(table.Row(4).ToDataSet(), 2);
    EXPECT_EQ(csv, expected);
    EXPECT_EQ(window->SavedText().toStdString(),
              "Saved 3 data sets to " + QDir::toNativeSeparators(dir.filePath(suggested)).toStdString());
}

TEST_F(DataWindowTest, TheCursorAndTheSelectedRowFollowEachOther)
{
    ChartView& chart = window->Chart();
    window->SelectRow(3);
    ASSERT_TRUE(chart.Cursors().First());
    EXPECT_DOUBLE_EQ(*chart.Cursors().First(), At(30));
    EXPECT_TRUE(chart.CursorText().startsWith("Data set 4:")) << chart.CursorText().toStdString();

    chart.SetCursorTime(At(10) + 3);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(window->SelectedRows(), (RowRuns{{1, 1}}));
    // Before the first data set: the cursor stands on it, and its row is selected.
    chart.SetCursorTime(At(0) - 5);
    EXPECT_EQ(CurrentRow(), 0);
    chart.SetCursorTime(At(10));
    EXPECT_EQ(CurrentRow(), 1);
    // Rows picked for a copy or a print stay selected; the cursor's row becomes the current one.
    window->Table().selectionModel()->select(window->Model().index(4, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    chart.SetCursorTime(At(20));
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(window->SelectedRows(), (RowRuns{{1, 1}, {4, 4}}));
    window->SelectRow(1);

    // The mouse over the plot moves the cursor, and with it the row.
    window->resize(1200, 700);
    window->show();
    chart.ReplotNow();
    QCPAxis* time = chart.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
    const QPoint at(static_cast<int>(time->coordToPixel(At(20) + 1)), chart.Plot()->axisRect(0)->center().y());
    QMouseEvent move(QEvent::MouseMove, at, chart.Plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart.Plot(), &move);
    EXPECT_EQ(CurrentRow(), 2);
}

TEST_F(DataWindowTest, TheSecondCursorMeasuresFromTheFirstAndMarksTheRowsBetween)
{
    ChartView& chart = window->Chart();
    chart.SetCursorTime(At(10));
    const std::string text = chart.SetSecondCursorTime(At(40) + 0.5).toStdString();
    // B put down half a second after a data set stands on that data set: B-A is the time
    // between the two data sets, not between two pixels.
    for (const char* part : {"B: data set 5: 2010-05-01T03:00:40+02:00 +250 ms", "B-A: 00:00:30.000",
                             "CounterValue0 +2", "CounterValue5 0", "ErrorCounter1 +1", "ErrorCounter0 0"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    // The second before the first: the differences turn round.
    const std::string back = chart.SetSecondCursorTime(At(0)).toStdString();
    EXPECT_NE(back.find("B-A: -00:00:10.000"), std::string::npos) << back;
    EXPECT_NE(back.find("CounterValue0 0"), std::string::npos) << back;
    EXPECT_EQ(GapText(90061250).toStdString(), "1 d 01:01:01.250");

    chart.SetSecondCursorTime(At(30));
    const DataSetModel& model = window->Model();
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(model.Marked(row), row >= 1 && row <= 3) << row;
        EXPECT_EQ(model.data(model.index(row, 0), Qt::BackgroundRole).isValid(), row >= 1 && row <= 3) << row;
    }
    // B at the mouse; Shift+click does the same.
    window->resize(1200, 700);
    window->show();
    chart.ReplotNow();
    QCPAxis* time = chart.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
    const QPoint at(static_cast<int>(time->coordToPixel(At(20) + 1)), chart.Plot()->axisRect(0)->center().y());
    QTest::mouseClick(chart.Plot(), Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(chart.Cursors().Second());
    EXPECT_DOUBLE_EQ(*chart.Cursors().Second(), At(20));  // on the data set nearest the click
    EXPECT_TRUE(model.Marked(2));
    EXPECT_FALSE(model.Marked(3));
    chart.Cursors().ClearSecond();
    EXPECT_FALSE(model.Marked(1));
}

TEST_F(DataWindowTest, SplitAndSizeAreRememberedInTheUsersSettings)
{
    // Within the offscreen screen (800 x 600): a window opens no larger than its screen.
    window->resize(700, 500);
    window->show();
    window->Splitter().setSizes({200, 490});
    const QList<int> sizes = window->Splitter().sizes();
    window->close();
    window.reset();
    DataWindow again(table);
    EXPECT_EQ(again.size(), QSize(700, 500));
    again.show();
    EXPECT_EQ(again.Splitter().sizes(), sizes);
}

TEST_F(DataWindowTest, TheTogglesHideEitherSideButNeverBoth)
{
    QAction* chart = window->findChild<QAction*>("show-chart");
    QAction* tableToggle = window->findChild<QAction*>("show-table");
    window->show();
    chart->trigger();
    EXPECT_FALSE(window->Chart().isVisible());
    EXPECT_TRUE(window->Table().isVisible());
    tableToggle->trigger();
    EXPECT_FALSE(window->Table().isVisible());
    EXPECT_TRUE(window->Chart().isVisible());
    EXPECT_TRUE(chart->isChecked());
}

TEST_F(DataWindowTest, ExportsLeaveTheCursorsOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChartView& chart = window->Chart();
    window->resize(1200, 700);
    window->show();
    chart.ReplotNow();
    // The title says the minute of the export: both files within one minute, or again.
    QImage without, with;
    for (int attempt = 0; attempt < 2 && (without.isNull() || without != with); ++attempt) {
        chart.Cursors().Clear();
        chart.Export(dir.filePath("without.png"), 800, 500);
        chart.SetCursorTime(At(20));
        chart.SetSecondCursorTime(At(30));
        chart.Export(dir.filePath("with.png"), 800, 500);
        without = QImage(dir.filePath("without.png"));
        with = QImage(dir.filePath("with.png"));
    }
    ASSERT_FALSE(without.isNull());
    EXPECT_TRUE(without == with);
    // The window draws them again.
    for (int i = 0; i < chart.Plot()->itemCount(); ++i)
        EXPECT_TRUE(chart.Plot()->item(i)->visible()) << i;
}

TEST(DataContextTest, FileNamesAndTitlesSayDeviceAndRange)
{
    DataSetTable table;
    const DisplayZone berlin = Zone("Europe/Berlin");
    EXPECT_EQ(SuggestedFileName("press-1", RangeOf(table, 0, berlin), "csv").toStdString(), "press-1.csv");
    table.Append(Row(0, 0, 0, 0), 2);
    table.Append(Row(30 * 86400 - 1, 0, 0, 0), 2);
    const DataRange range = RangeOf(table, table.Size(), berlin);
    EXPECT_EQ(SuggestedFileName("press-1", range, "csv").toStdString(),
              "press-1_2010-05-01_0300+0200_2010-05-31_0259+0200.csv");
    EXPECT_EQ(SuggestedFileName("127.0.0.1:49153", range, "png").toStdString(),
              "127.0.0.1-49153_2010-05-01_0300+0200_2010-05-31_0259+0200.png");
    EXPECT_EQ(SuggestedFileName("../x/y", range, "pdf").left(8).toStdString(), "data..-x");
    EXPECT_EQ(CountText(12345).toStdString(), "12,345");
    EXPECT_EQ(CountText(1000000).toStdString(), "1,000,000");
    EXPECT_EQ(CountText(999).toStdString(), "999");
    // The zone the window shows, not the offset the download was made with, whatever it was;
    // offsets west of UTC and of half hours as well.
    const struct {
        const char* zone;
        const char* status;
    } zones[] = {
        {"America/New_York", "2 data sets, 2010-04-30 21:00:00 -04:00 to 2010-05-30 20:59:59 -04:00, America/New_York"},
        {"Asia/Kolkata", "2 data sets, 2010-05-01 06:30:00 +05:30 to 2010-05-31 06:29:59 +05:30, Asia/Kolkata"},
        {"UTC", "2 data sets, 2010-05-01 01:00:00 +00:00 to 2010-05-31 00:59:59 +00:00, UTC"},
    };
    for (const auto& z : zones)
        EXPECT_EQ(StatusText(RangeOf(table, table.Size(), Zone(z.zone))).toStdString(), z.status);
    // Exported at 18:40 UTC in December: 19:40 in Berlin's winter time.
    EXPECT_EQ(ExportTitleText("press-1", range, QDateTime(QDate(2026, 12, 16), QTime(18, 40), Qt::UTC)).toStdString(),
              "press-1, 2010-05-01 03:00:00 +02:00 to 2010-05-31 02:59:59 +02:00 (Europe/Berlin), 2 data sets, "
              "exported 2026-12-16 19:40 +01:00");
}

// A PDF is one landscape page of the locale's paper with the title and the page number, as
// from the window so from --chart; a print adds the selected rows on the pages after it.
TEST_F(DataWindowTest, PdfIsALandscapePageOfTheLocalesPaperWithTheTitle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QLocale before;
    const struct {
        const char* locale;
        const char* pageSize;
    } cases[] = {{"de_DE", "842 x 595 pts (A4)"}, {"en_US", "792 x 612 pts (letter)"}, {"en_CA", "792 x 612 pts (letter)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString path = dir.filePath(QString::fromLatin1(c.locale) + ".pdf");
        WriteChartFile(table, path, QSize(640, 480), false, QStringLiteral("press-1"));
        const std::string info = Poppler("pdfinfo", {path});
        EXPECT_EQ(InfoField(info, "Page size"), c.pageSize);
        EXPECT_EQ(InfoField(info, "Pages"), "1");
        const std::string text = Poppler("pdftotext", {"-layout", path, "-"});
        EXPECT_NE(text.find("press-1, 2010-05-01 03:00:00 +02:00 to 2010-05-01 03:00:40 +02:00 (Europe/Berlin), 5 data sets, exported "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
    }
    QLocale::setDefault(before);

    // Print: the chart, then the two selected rows, their columns wider than the page on a
    // second page of columns.
    window->SelectRow(1);
    window->Table().selectionModel()->select(window->Model().index(3, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("print.pdf"));
    printer.setPageLayout(ReportPageLayout(QLocale(QStringLiteral("de_DE"))));
    window->PrintDialog = [](QPrinter&) { return true; };
    window->Print(printer);
    const std::string info = Poppler("pdfinfo", {dir.filePath("print.pdf")});
    EXPECT_EQ(InfoField(info, "Pages"), "3");
    EXPECT_EQ(InfoField(info, "Page size"), "842 x 595 pts (A4)");
    const std::string text = Poppler("pdftotext", {"-layout", dir.filePath("print.pdf"), "-"});
    for (const char* part : {"press-1, 2010-05-01 03:00:00", "Page 1 of 3", "Page 3 of 3", "ErrorCounter1",
                             "2010-05-01 03:00:10.250 +02:00", "2010-05-01 03:00:30.250 +02:00"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(text.find("03:00:20.250"), std::string::npos) << "a row not selected was printed";
}

}  // namespace

namespace {

// Every bit changes: with folding off, 64 lanes under three headings.
TEST(BitLanesTest, LanesAreGroupedUnderHeadingsNeverLowerThanTheirLabelsAndScrollWhenTheyDoNotFit)
{
    DataSetTable table;
    for (uint32_t i = 0; i < 4; ++i) {
        DataSetRecord row = Row(i, static_cast<uint16_t>(i & 1 ? 0xFFFF : 0), 0, 0);
        row.Inputs = row.Outputs;
        row.Alarms = i & 1 ? 0xFFFFFFFFu : 0;
        table.Append(row, 0);
    }
    ChartView chart(table);
    chart.SetFoldConstantBits(false);
    QCPAxisRect& bits = *chart.Plot()->axisRect(1);
    QCPAxis& axis = *bits.axis(QCPAxis::atLeft);
    const auto ticker = axis.ticker().dynamicCast<QCPAxisTickerText>();
    ASSERT_TRUE(ticker);
    QStringList labels;
    for (auto tick = ticker->ticks().constEnd(); tick != ticker->ticks().constBegin();)
        labels << (--tick).value();  // from the top
    ASSERT_EQ(labels.size(), 64 + 3);
    EXPECT_EQ(labels[0].toStdString(), "[Outputs]");
    EXPECT_EQ(labels[1].toStdString(), "Outputs.0");
    EXPECT_EQ(labels[17].toStdString(), "[Inputs]");
    EXPECT_EQ(labels[34].toStdString(), "[Alarms]");
    EXPECT_EQ(labels[66].toStdString(), "Alarms.31");

    const int labelHeight = QFontMetrics(axis.tickLabelFont()).height();
    const auto laneSpacing = [&] { return axis.coordToPixel(0) - axis.coordToPixel(1.0); };
    for (const int height : {600, 3000}) {
        SCOPED_TRACE(height);
        chart.resize(1000, height);
        chart.show();
        chart.ReplotNow();
        QCoreApplication::processEvents();
        chart.ReplotNow();
        EXPECT_GE(laneSpacing(), labelHeight);
        EXPECT_EQ(chart.LaneScrollBar()->isVisible(), height == 600);
    }
    // Scrolled to its end, the last lane shows.
    chart.resize(1000, 600);
    chart.ReplotNow();
    QCoreApplication::processEvents();
    chart.LaneScrollBar()->setValue(chart.LaneScrollBar()->maximum());
    chart.ReplotNow();
    EXPECT_LE(axis.range().lower, chart.TraceNamed("Alarms.31")->Lane());
    EXPECT_GT(axis.range().lower, -1);
    EXPECT_GE(laneSpacing(), labelHeight);

    // A file cannot scroll: it names every lane, and the window scrolls on as before.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svg = dir.filePath("lanes.svg");
    chart.Export(svg, 1000, 600);
    const QString text = QString::fromStdString(ReadFileText(svg));
    for (const char* name : {">Outputs.0<", ">Inputs.7<", ">Alarms.0<", ">Alarms.31<", ">[Alarms]<"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
    // There the labels shrank to their lanes; the window's are as they were.
    EXPECT_EQ(axis.tickLabelFont().pixelSize(), 10);
    EXPECT_TRUE(chart.LaneScrollBar()->isVisible());
    EXPECT_LE(axis.range().lower, chart.TraceNamed("Alarms.31")->Lane());
}

}  // namespace

namespace {

TEST(BitLanesTest, ALaneThatChangesFasterThanItsPixelsSaysHowOftenInItsTooltip)
{
    DataSetTable table;
    for (uint32_t i = 0; i < 20000; ++i)
        table.Append(Row(i, static_cast<uint16_t>(i & 1), 0, 0), 0);
    ChartView chart(table);
    chart.resize(1000, 600);
    chart.show();
    chart.ReplotNow();
    QCPAxisRect& bits = *chart.Plot()->axisRect(1);
    const Trace& lane = *chart.TraceNamed("Outputs.0");
    const QPoint at(bits.center().x(),
                    static_cast<int>(bits.axis(QCPAxis::atLeft)->coordToPixel(lane.Lane() + Trace::BitHeight / 2)));
    QMouseEvent move(QEvent::MouseMove, at, chart.Plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart.Plot(), &move);
    const QString text = chart.LaneChangesText();
    ASSERT_TRUE(text.startsWith("Outputs.0: ")) << text.toStdString();
    // 20,000 changes over fewer than 1,000 pixels: some 20 in each.
    const int changes = text.section(' ', 1, 1).toInt();
    EXPECT_GE(changes, 15) << text.toStdString();
    EXPECT_LE(changes, 40) << text.toStdString();
    // Over the counters: nothing to say.
    const QPoint above = chart.Plot()->axisRect(0)->center();
    QMouseEvent away(QEvent::MouseMove, above, chart.Plot()->mapToGlobal(above), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart.Plot(), &away);
    EXPECT_TRUE(chart.LaneChangesText().isEmpty());
}

}  // namespace
