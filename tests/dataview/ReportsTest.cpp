// The chart and the table on paper and in files as a reader gets them: labels of a size one can
// read however many lanes there are, the range the chart shows in every title, the channels
// shown and nothing else, the report's header, a print of many pages asked first, and the
// window's lane labels where they belong after a resize or an export.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "dataview/DataContext.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/ReportHeader.h"
#include "plot/ChartPage.h"
#include "support/FileText.h"
#include "support/Poppler.h"

namespace {

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC, 03:00:00 at +02:00

// Every bit changes at every row: 64 lanes under 3 headings, more than a page holds.
void FillChanging(DataSetTable& table, uint32_t rows)
{
    for (uint32_t i = 0; i < rows; ++i) {
        DataSetRecord row;
        row.TimeSecs = T0 + i * 10;
        row.TimeMSecs = 250;
        row.Outputs = i & 1 ? 0xFFFF : 0;
        row.Inputs = row.Outputs;
        row.Alarms = i & 1 ? 0xFFFFFFFFu : 0;
        row.CounterValue[0] = i;
        row.CounterValue[1] = 2 * i;
        table.Append(row, 2);
    }
}

QStringList AllLaneLabels()
{
    QStringList labels{QStringLiteral("[Outputs]"), QStringLiteral("[Inputs]"), QStringLiteral("[Alarms]")};
    for (int bit = 0; bit < 16; ++bit)
        labels << QStringLiteral("Outputs.%1").arg(bit) << QStringLiteral("Inputs.%1").arg(bit);
    for (int bit = 0; bit < 32; ++bit)
        labels << QStringLiteral("Alarms.%1").arg(bit);
    return labels;
}

QCPAxis& LaneAxis(const ChartView& chart)
{
    return *chart.Plot()->axisRect(1)->axis(QCPAxis::atLeft);
}

// What is wrong with the bits' labels as the plot last drew them: a label outside the lanes'
// area (over the time axis), or a lane within the range shown without its label.
QStringList MisplacedLaneLabels(const ChartView& chart)
{
    const QCPAxisRect& bits = *chart.Plot()->axisRect(1);
    const QCPAxis& axis = LaneAxis(chart);
    const QVector<double> ticks = axis.tickVector();
    const QVector<QString> labels = axis.tickVectorLabels();
    QStringList wrong;
    for (int i = 0; i < ticks.size(); ++i) {
        const double y = axis.coordToPixel(ticks[i]);
        if (!labels[i].isEmpty() && (y < bits.top() || y > bits.bottom()))
            wrong << labels[i] + QStringLiteral(" outside");
    }
    const auto lanes = axis.ticker().dynamicCast<QCPAxisTickerText>();
    for (auto lane = lanes->ticks().constBegin(); lane != lanes->ticks().constEnd(); ++lane)
        if (axis.range().contains(lane.key()) && !ticks.contains(lane.key()))
            wrong << lane.value() + QStringLiteral(" missing");
    return wrong;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QTest::qWait(1);
}

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        before = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    }
    void TearDown() override { QLocale::setDefault(before); }

    QString PdfText(const QString& path) const { return QString::fromStdString(Poppler("pdftotext", {"-layout", path, "-"})); }

    QTemporaryDir dir;
    QLocale before;
    DataSetTable table;
};

// A PDF of more lanes than a page holds: every label at 7 pt or more, the lanes that do not
// fit on pages of their own, and the title says the zoom, not the whole download.
TEST_F(ReportsTest, APdfKeepsEveryLabelReadableOnAsManyPagesAsTheLanesNeed)
{
    FillChanging(table, 5);
    ChartView chart(table);
    chart.SetZone(*DisplayZone::Named(QStringLiteral("Europe/Berlin")));
    chart.SetDevice(QStringLiteral("press-1"));
    chart.SetFoldConstantBits(false);
    chart.resize(1000, 600);
    chart.ReplotNow();
    chart.ShowTimeRange(T0 + 9, T0 + 31);
    const QString path = dir.filePath("lanes.pdf");
    chart.Export(path, 1000, 600);

    const int pages = QString::fromStdString(InfoField(Poppler("pdfinfo", {path}), "Pages")).toInt();
    EXPECT_GE(pages, 2);
    const std::vector<PdfWord> words = PdfWords(path);
    ASSERT_FALSE(words.empty());
    QStringList found;
    for (const PdfWord& word : words) {
        EXPECT_GE(word.height, 7.0) << word.text.toStdString();
        found << word.text;
    }
    for (const QString& label : AllLaneLabels())
        EXPECT_TRUE(found.contains(label)) << label.toStdString();
    // The title wraps where the page is narrower than it.
    const QString text = PdfText(path).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "press-1, shown 2010-05-01 03:00:10 +02:00 to 03:00:30 +02:00 of 2010-05-01 03:00:00 +02:00 to "
        "2010-05-01 03:00:40 +02:00 (Europe/Berlin), 3 of 5 data sets, exported ")))
        << text.toStdString();
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
}

// A single picture cannot turn a page: it grows taller until every lane has its label's height.
TEST_F(ReportsTest, APictureGrowsTallerForItsLanesAndDropsNone)
{
    FillChanging(table, 5);
    ChartView chart(table);
    chart.SetFoldConstantBits(false);
    chart.resize(800, 400);
    chart.ReplotNow();
    const int labelHeight = QFontMetrics(LaneAxis(chart).tickLabelFont()).height();
    const int lanes = static_cast<int>(AllLaneLabels().size());
    for (const char* name : {"lanes.png", "lanes.svg"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        chart.Export(path, 800, 400);
        int height = 0;
        if (path.endsWith(".png")) {
            const QImage image(path);
            EXPECT_EQ(image.width(), 800);
            height = image.height();
        } else {
            const QString svg = QString::fromStdString(ReadFileText(path));
            const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("viewBox=\"0 0 800 ([0-9]+)\"")).match(svg);
            ASSERT_TRUE(box.hasMatch()) << svg.left(400).toStdString();
            height = box.captured(1).toInt();
            for (const QString& label : AllLaneLabels())
                EXPECT_TRUE(svg.contains(QLatin1Char('>') + label + QLatin1Char('<'))) << label.toStdString();
        }
        EXPECT_GE(height, lanes * labelHeight);
    }
    // The window's labels are those of the window.
    EXPECT_EQ(LaneAxis(chart).tickLabelFont().pixelSize(), 10);
}

// The window's lanes after a resize (with and without the scroll bar changing) and after an
// export: every label present and inside the lanes' area, as the plot last drew them.
TEST_F(ReportsTest, LaneLabelsStayOnTheirLanesAfterResizesAndExports)
{
    FillChanging(table, 5);
    ChartView chart(table);
    chart.SetFoldConstantBits(false);
    chart.resize(1000, 3000);
    chart.show();
    chart.ReplotNow();
    Settle();
    for (const int height : {600, 450, 900, 3000, 500, 700}) {
        SCOPED_TRACE(height);
        chart.resize(1000, height);
        Settle();
        EXPECT_EQ(MisplacedLaneLabels(chart).join(QStringLiteral(", ")).toStdString(), "");
        EXPECT_FALSE(LaneAxis(chart).tickVectorLabels().isEmpty());
    }
    const QCPRange range = LaneAxis(chart).range();
    const QVector<QString> labels = LaneAxis(chart).tickVectorLabels();
    for (const char* name : {"after.pdf", "after.png", "after.svg"}) {
        SCOPED_TRACE(name);
        chart.Export(dir.filePath(name), 1000, 700);
        Settle();
        EXPECT_EQ(LaneAxis(chart).range(), range);
        EXPECT_EQ(QStringList(LaneAxis(chart).tickVectorLabels()).join(QLatin1Char(' ')).toStdString(),
                  QStringList(labels).join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(MisplacedLaneLabels(chart).join(QStringLiteral(", ")).toStdString(), "");
    }
}

// The title of a zoom: the range shown and how many of the data sets, then the download's.
TEST(ShownTitleTest, TheTitleSaysTheRangeShownWithinTheDownloads)
{
    DataSetTable table;
    for (const uint32_t second : {0u, 3600u, 7200u, 86400u})
        table.Append([&] {
            DataSetRecord row;
            row.TimeSecs = T0 + second;
            return row;
        }(), 2);
    const DisplayZone berlin = *DisplayZone::Named(QStringLiteral("Europe/Berlin"));
    const DataRange whole = RangeOf(table, table.Size(), berlin);
    const QDateTime exported(QDate(2026, 12, 16), QTime(18, 40), Qt::UTC);
    const struct {
        double from, to;
        const char* title;
    } cases[] = {
        {T0 - 10.0, T0 + 90000.0,
         "press-1, 2010-05-01 03:00:00 +02:00 to 2010-05-02 03:00:00 +02:00 (Europe/Berlin), 4 data sets, exported "
         "2026-12-16 19:40 +01:00"},
        {T0 + 1.0, T0 + 7300.0,
         "press-1, shown 2010-05-01 04:00:00 +02:00 to 05:00:00 +02:00 of 2010-05-01 03:00:00 +02:00 to 2010-05-02 "
         "03:00:00 +02:00 (Europe/Berlin), 2 of 4 data sets, exported 2026-12-16 19:40 +01:00"},
        {T0 + 3600.0, T0 + 90000.0,
         "press-1, shown 2010-05-01 04:00:00 +02:00 to 2010-05-02 03:00:00 +02:00 of 2010-05-01 03:00:00 +02:00 to "
         "2010-05-02 03:00:00 +02:00 (Europe/Berlin), 3 of 4 data sets, exported 2026-12-16 19:40 +01:00"},
        // Between two data sets: none shown, the zoom's own times.
        {T0 + 7300.0, T0 + 7400.0,
         "press-1, shown 2010-05-01 05:01:40 +02:00 to 05:03:20 +02:00 of 2010-05-01 03:00:00 +02:00 to 2010-05-02 "
         "03:00:00 +02:00 (Europe/Berlin), 0 of 4 data sets, exported 2026-12-16 19:40 +01:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const DataRange shown = ShownRangeOf(table, table.Size(), c.from, c.to, berlin);
        EXPECT_EQ(ExportTitleText("press-1", shown, whole, exported).toStdString(), c.title);
    }
}

class PrintTest : public ReportsTest {
protected:
    void Open(uint32_t rows)
    {
        FillChanging(table, rows);
        window = std::make_unique<DataWindow>(table);
        window->DeviceName = [] { return QStringLiteral("press-1"); };
        window->CatchUp();
        window->PrintDialog = [](QPrinter&) { return true; };
    }

    // Prints every row to `name`; whether it printed.
    bool PrintAll(const QString& name)
    {
        window->Table().selectAll();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name));
        printer.setPageLayout(ReportPageLayout(QLocale(QStringLiteral("de_DE"))));
        return window->Print(printer);
    }

    std::unique_ptr<DataWindow> window;
};

// More than 20 pages: asked first, saying how many; declined, nothing is printed.
TEST_F(PrintTest, APrintOfManyPagesAsksFirstAndPrintsNothingWhenDeclined)
{
    const struct {
        uint32_t rows;
        bool asked;
    } cases[] = {{30, false}, {2000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        window.reset();
        table.Clear();
        Open(c.rows);
        std::vector<int> asked;
        window->ConfirmPrint = [&](int pages) {
            asked.push_back(pages);
            return false;
        };
        const QString declined = QStringLiteral("declined-%1.pdf").arg(c.rows);
        EXPECT_EQ(PrintAll(declined), !c.asked);
        EXPECT_EQ(QFile::exists(dir.filePath(declined)), !c.asked);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (!c.asked)
            continue;
        EXPECT_GT(asked[0], DataWindow::MaxPagesUnasked);
        window->ConfirmPrint = [](int) { return true; };
        const QString accepted = QStringLiteral("accepted-%1.pdf").arg(c.rows);
        EXPECT_TRUE(PrintAll(accepted));
        EXPECT_EQ(InfoField(Poppler("pdfinfo", {dir.filePath(accepted)}), "Pages"), std::to_string(asked[0]));
    }
}

// A channel set to hidden is neither in the printed table nor in an export's legend; the
// columns printed hold their headers whole, however long the names.
TEST_F(PrintTest, TheTableAndTheLegendHoldTheShownChannelsWithWholeHeaders)
{
    Open(3);
    ChannelSettings channels;
    for (int i = 0; i < 6; ++i)
        channels.Set({ChannelId::Kind::Counter, i},
                     {"Pump " + std::to_string(i) + " runtime in the north hall", "h", 1, 0, true});
    ChannelSetting hidden{"Secret meter", "m3", 1, 0, false};
    channels.Set({ChannelId::Kind::Counter, 1}, hidden);
    window->SetChannels(channels);
    window->ConfirmPrint = [](int) { return true; };
    ASSERT_TRUE(PrintAll(QStringLiteral("channels.pdf")));
    const QString text = PdfText(dir.filePath("channels.pdf"));
    EXPECT_FALSE(text.contains(QStringLiteral("Secret meter"))) << text.toStdString();
    for (int i : {0, 2, 3, 4, 5})
        EXPECT_TRUE(text.contains(QStringLiteral("Pump %1 runtime in the north hall [h]").arg(i))) << i << text.toStdString();

    const QString svg = dir.filePath("legend.svg");
    window->Chart().Export(svg, 1000, 700);
    const QString drawing = QString::fromStdString(ReadFileText(svg));
    EXPECT_FALSE(drawing.contains(QStringLiteral("Secret meter")));
    EXPECT_TRUE(drawing.contains(QStringLiteral("Pump 0 runtime in the north hall [h]")));
}

// A print draws the lanes for paper and gives the window its own back.
TEST_F(PrintTest, APrintLeavesTheWindowsLanesAsTheyWere)
{
    Open(5);
    ChartView& chart = window->Chart();
    chart.SetFoldConstantBits(false);
    window->resize(1200, 600);
    window->show();
    Settle();
    const QCPRange range = LaneAxis(chart).range();
    const QStringList labels(LaneAxis(chart).tickVectorLabels());
    ASSERT_TRUE(PrintAll(QStringLiteral("lanes.pdf")));
    Settle();
    EXPECT_EQ(LaneAxis(chart).range(), range);
    EXPECT_EQ(QStringList(LaneAxis(chart).tickVectorLabels()).join(QLatin1Char(' ')).toStdString(),
              labels.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(MisplacedLaneLabels(chart).join(QStringLiteral(", ")).toStdString(), "");
}

// The header's fields set are printed under the title of prints and exports, kept for the
// next window; a field left empty says nothing.
TEST_F(PrintTest, TheReportHeaderIsKeptAndPrintedUnderTheTitle)
{
    Open(3);
    window->ReportHeaderDialog = [](const ReportHeader& now) {
        EXPECT_EQ(now, ReportHeader());
        return std::optional<ReportHeader>(ReportHeader{QStringLiteral("North hall"), QStringLiteral("J. Smith"), QString()});
    };
    QAction* edit = window->findChild<QAction*>(QStringLiteral("report-header"));
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    EXPECT_EQ(window->Header().site.toStdString(), "North hall");

    DataWindow next(table);
    EXPECT_EQ(next.Header().operatorName.toStdString(), "J. Smith");
    window->ConfirmPrint = [](int) { return true; };
    ASSERT_TRUE(PrintAll(QStringLiteral("header.pdf")));
    const QString pdf = dir.filePath("export.pdf");
    window->Chart().Export(pdf, 1000, 700);
    for (const QString& path : {dir.filePath("header.pdf"), pdf}) {
        const QString text = PdfText(path);
        EXPECT_TRUE(text.contains(QStringLiteral("Site: North hall"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Operator: J. Smith")));
        EXPECT_FALSE(text.contains(QStringLiteral("Comment:")));
    }
    // Cleared: nothing under the title any more.
    window->SetReportHeader(ReportHeader());
    window->Chart().Export(pdf, 1000, 700);
    EXPECT_FALSE(PdfText(pdf).contains(QStringLiteral("Site:")));
}

}  // namespace
