// Markers in the data window: M places one at the first cursor or the chosen row, the chart
// draws it (in files and on paper too, within the range shown), the table marks the row at or
// after it, the Markers list shows, jumps, edits and deletes; a CSV's markers lie in a file
// beside it, kept across closing and opening again, and a damaged one is named and kept.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/MarkerDialogs.h"
#include "plot/CursorPair.h"
#include "records/DataSetCsvExport.h"
#include "records/MarkersFile.h"
#include "support/FileText.h"
#include "support/Poppler.h"

namespace {

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC
constexpr int64_t T0Ms = int64_t{T0} * 1000;

class MarkersWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A data set every 10 s and 250 ms.
        for (uint32_t n = 0; n < 20; ++n) {
            DataSetRecord row;
            row.MaxCount = 20;
            row.ProcessCount = n;
            row.TimeSecs = T0 + 10 * n;
            row.TimeMSecs = 250;
            row.CounterValue[0] = n * n;
            table.Append(row, 0);
        }
        csv = dir.filePath("press-1.csv");
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteDataSetsCsv(table, file, ','));
    }

    // The CSV opened in a window, with the marker dialog answering `words` and every deletion
    // agreed to.
    std::unique_ptr<OwnedDataWindow> Open()
    {
        auto window = OpenCsvWindow(csv);
        window->resize(1200, 700);
        window->MarkerDialog = [this](const QString& when, const MarkerWords& now) {
            asked.push_back(when);
            shownWords = now;
            return answer;
        };
        window->ConfirmRemoveMarker = [](const QString&) { return true; };
        window->CatchUp();
        return window;
    }

    static QAction* Command(DataWindow& window, const char* name)
    {
        return window.findChild<QAction*>(QLatin1String(name));
    }

    static std::vector<QString> Names(const DataWindow& window)
    {
        std::vector<QString> names;
        for (const Marker& marker : window.Markers().All())
            names.push_back(marker.name);
        return names;
    }

    QTemporaryDir dir;
    DataSetTable table;
    QString csv;
    std::optional<MarkerWords> answer;
    std::vector<QString> asked;
    MarkerWords shownWords;
};

TEST_F(MarkersWindowTest, MPlacesAMarkerAtTheCursorOrTheChosenRowAndItIsKeptBesideTheCsv)
{
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Nowhere to place it yet: said, nothing asked.
    window->Chart().Cursors().Clear();
    EXPECT_FALSE(window->AddMarker());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(window->SavedText().contains(QStringLiteral("No marker placed"))) << window->SavedText().toStdString();

    // The chosen row's time, by the key M on the table.
    window->SelectRow(3);
    window->Chart().Cursors().Clear();
    answer = MarkerWords{QStringLiteral("Valve replaced"), QStringLiteral("north line\nold one leaked")};
    window->Table().setFocus();
    QTest::keyClick(&window->Table(), Qt::Key_M);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], window->MarkerTimeText(T0Ms + 30250));
    ASSERT_EQ(window->Markers().Size(), 1u);
    EXPECT_EQ(window->Markers().At(0).timeMs, T0Ms + 30250);
    EXPECT_EQ(window->Markers().At(0).note, QStringLiteral("north line\nold one leaked"));
    EXPECT_EQ(window->Markers().At(0).createdBy, SystemUserName());
    EXPECT_GT(window->Markers().At(0).createdMs, T0Ms);

    // The first cursor's time, between two data sets: the row after it is marked.
    window->Chart().Cursors().SetFirst(T0 + 55.5);
    answer = MarkerWords{QStringLiteral("Pump on"), QString()};
    ASSERT_TRUE(Command(*window, "add-marker")->isEnabled());
    Command(*window, "add-marker")->trigger();
    EXPECT_EQ(Names(*window), (std::vector<QString>{QStringLiteral("Valve replaced"), QStringLiteral("Pump on")}));
    EXPECT_EQ(window->Markers().At(1).timeMs, T0Ms + 55500);
    EXPECT_EQ(window->MarkerRow(T0Ms + 55500), 6u);
    EXPECT_EQ(window->MarkerRow(T0Ms + 30250), 3u) << "a marker on a data set marks its row";
    EXPECT_FALSE(window->MarkerRow(T0Ms + 190251)) << "after the last data set: no row";

    // Cancelled: nothing placed.
    answer.reset();
    Command(*window, "add-marker")->trigger();
    EXPECT_EQ(window->Markers().Size(), 2u);

    // The table: the time cell of each marked row, and the marker's words as its tooltip.
    const DataSetModel& model = window->Model();
    for (size_t row = 0; row < table.Size(); ++row) {
        SCOPED_TRACE(row);
        const bool marked = row == 3 || row == 6;
        EXPECT_EQ(model.MarkerAt(row).has_value(), marked);
        EXPECT_EQ(model.data(model.index(static_cast<int>(row), DataSetModel::TimeColumn), Qt::BackgroundRole).isValid(),
                  marked);
    }
    const QString tip = model.data(model.index(3, DataSetModel::TimeColumn), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Valve replaced"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("old one leaked"))) << tip.toStdString();
    // The chart: a line and the name for each.
    ASSERT_EQ(window->Chart().Markers().All().size(), 2u);
    EXPECT_EQ(window->Chart().Markers().All()[1].name, QStringLiteral("Pump on"));
    EXPECT_DOUBLE_EQ(window->Chart().Markers().All()[1].time, T0 + 55.5);

    // Beside the CSV, and back when the CSV is opened again.
    const std::vector<Marker> kept = window->Markers().All();
    EXPECT_EQ(LoadMarkersFile(dir.filePath("press-1.csv.markers.json")), kept);
    window.reset();
    auto again = Open();
    EXPECT_EQ(again->Markers().All(), kept);
    EXPECT_EQ(again->Model().MarkerAt(6).has_value(), true);
}

TEST_F(MarkersWindowTest, TheListShowsJumpsEditsAndDeletes)
{
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto late = window->AddMarkerAt(T0Ms + 150250, {QStringLiteral("Late"), QStringLiteral("note")});
    const auto early = window->AddMarkerAt(T0Ms + 20000, {QStringLiteral("Early"), QString()});
    ASSERT_TRUE(late && early);

    window->findChild<QAction*>(QStringLiteral("markers-list"))->trigger();
    MarkersDialog* list = window->findChild<MarkersDialog*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QTableWidget& rows = list->List();
    ASSERT_EQ(rows.rowCount(), 2);
    // In time order, the time in the window's zone.
    EXPECT_EQ(rows.item(0, MarkersDialog::NameColumn)->text(), QStringLiteral("Early"));
    EXPECT_EQ(rows.item(0, MarkersDialog::TimeColumn)->text(), window->MarkerTimeText(T0Ms + 20000));
    window->ShowUtc(true);
    window->ReloadMarkers();
    EXPECT_EQ(rows.item(1, MarkersDialog::TimeColumn)->text(), QStringLiteral("2010-05-01 01:02:30.250 +00:00"));
    EXPECT_EQ(rows.item(1, MarkersDialog::NameColumn)->toolTip(), QStringLiteral("Late\nnote"));

    // A double click jumps: the row at or after it chosen, the first cursor there.
    window->SelectRow(0);
    const QRect cell = rows.visualItemRect(rows.item(1, MarkersDialog::NameColumn));
    // A double click, as the view sees one: a press first, then the second one.
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(window->Table().currentIndex().row(), 15);
    ASSERT_TRUE(window->Chart().Cursors().First());
    EXPECT_DOUBLE_EQ(*window->Chart().Cursors().First(), T0 + 150.25);
    window->SelectRow(0);
    rows.selectRow(0);
    list->findChild<QPushButton*>(QStringLiteral("marker-go-to"))->click();
    EXPECT_EQ(window->Table().currentIndex().row(), 2);

    // Edit: the dialog shows the marker's words and the change is kept.
    rows.selectRow(1);
    answer = MarkerWords{QStringLiteral("Later"), QStringLiteral("changed")};
    list->findChild<QPushButton*>(QStringLiteral("marker-edit"))->click();
    EXPECT_EQ(shownWords.name, QStringLiteral("Late"));
    EXPECT_EQ(shownWords.note, QStringLiteral("note"));
    EXPECT_EQ(rows.item(1, MarkersDialog::NameColumn)->text(), QStringLiteral("Later"));
    EXPECT_EQ(LoadMarkersFile(MarkersFilePath(csv))[1].note, QStringLiteral("changed"));

    // Delete: gone from the list, the chart, the table and the file.
    rows.selectRow(0);
    list->findChild<QPushButton*>(QStringLiteral("marker-delete"))->click();
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(Names(*window), std::vector<QString>{QStringLiteral("Later")});
    EXPECT_EQ(window->Chart().Markers().All().size(), 1u);
    EXPECT_FALSE(window->Model().MarkerAt(2));
    ASSERT_EQ(LoadMarkersFile(MarkersFilePath(csv)).size(), 1u);
    EXPECT_EQ(LoadMarkersFile(MarkersFilePath(csv))[0].name, QStringLiteral("Later"));
    // A name that is none: refused and said, nothing kept.
    EXPECT_FALSE(window->AddMarkerAt(T0Ms, {QStringLiteral("  "), QString()}));
    EXPECT_EQ(window->SavedText(), QStringLiteral("Marker not kept: a marker needs a name"));
    EXPECT_FALSE(window->ChangeMarker(*late, {QStringLiteral("a\nb"), QString()}));
    EXPECT_EQ(window->SavedText(), QStringLiteral("Marker not changed: a marker's name is one line"));
    EXPECT_EQ(LoadMarkersFile(MarkersFilePath(csv))[0].name, QStringLiteral("Later"));
    // Refused deletion: kept.
    window->ConfirmRemoveMarker = [](const QString&) { return false; };
    EXPECT_FALSE(window->RemoveMarker(*late));
    EXPECT_EQ(window->Markers().Size(), 1u);
}

TEST_F(MarkersWindowTest, ADamagedFileIsNamedAndKeptUntilAMarkerIsChanged)
{
    const QString path = MarkersFilePath(csv);
    const QByteArray damaged = "{\"markers\": [{\"id\": 1, \"time\": \"2010-05-01T01:00:00.000Z\", \"name\": \"Va";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    auto window = Open();
    EXPECT_TRUE(window->Markers().Empty());
    const QString said = window->SavedText();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Markers not read: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("press-1.csv.markers.json"))) << said.toStdString();
    EXPECT_EQ(QString::fromStdString(ReadFileText(path)).toUtf8(), damaged) << "left as it was";
    window->ReloadMarkers();
    window.reset();
    EXPECT_EQ(QString::fromStdString(ReadFileText(path)).toUtf8(), damaged) << "closing wrote nothing";

    // A marker made: the damaged file is kept aside, the new one holds the marker.
    window = Open();
    ASSERT_TRUE(window->AddMarkerAt(T0Ms, {QStringLiteral("New"), QString()}));
    EXPECT_EQ(QString::fromStdString(ReadFileText(path + QStringLiteral(".damaged"))).toUtf8(), damaged);
    ASSERT_EQ(LoadMarkersFile(path).size(), 1u);
    EXPECT_EQ(LoadMarkersFile(path)[0].name, QStringLiteral("New"));
}

// Another window (another user of the same folder) keeps markers in the same file: each change
// reads the file again, so neither loses the other's, and a reload shows them.
TEST_F(MarkersWindowTest, TwoWindowsOfOneCsvKeepEachOthersMarkers)
{
    auto first = Open();
    auto second = Open();
    ASSERT_TRUE(first->AddMarkerAt(T0Ms + 10000, {QStringLiteral("One"), QString()}));
    ASSERT_TRUE(second->AddMarkerAt(T0Ms + 20000, {QStringLiteral("Two"), QString()}));
    EXPECT_EQ(Names(*second), std::vector<QString>{QStringLiteral("Two")}) << "not read again yet";
    second->show();
    QApplication::setActiveWindow(second.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));
    QTest::keyClick(second.get(), Qt::Key_F5);
    EXPECT_EQ(Names(*second), (std::vector<QString>{QStringLiteral("One"), QStringLiteral("Two")}));
    first->ReloadMarkers();
    const auto one = first->Markers().At(0).id;
    EXPECT_TRUE(first->RemoveMarker(one));
    second->ReloadMarkers();
    EXPECT_EQ(Names(*second), std::vector<QString>{QStringLiteral("Two")});
    // Changing one the other deleted: said, and the list as kept.
    EXPECT_FALSE(second->ChangeMarker(one, {QStringLiteral("x"), QString()}));
}

TEST_F(MarkersWindowTest, MarkersInTheRangeShownAreExportedAndPrinted)
{
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(window->AddMarkerAt(T0Ms + 40000, {QStringLiteral("Valve replaced"), QString()}));
    ASSERT_TRUE(window->AddMarkerAt(T0Ms + 170000, {QStringLiteral("Shift end"), QString()}));
    ChartView& chart = window->Chart();
    chart.ReplotNow();

    const QString all = dir.filePath("all.svg");
    chart.Export(all, 1000, 600);
    const std::string svg = ReadFileText(all);
    EXPECT_NE(svg.find(">Valve replaced<"), std::string::npos);
    EXPECT_NE(svg.find(">Shift end<"), std::string::npos);

    chart.ShowTimeRange(T0 + 20, T0 + 80);
    const QString zoomed = dir.filePath("zoomed.svg");
    chart.Export(zoomed, 1000, 600);
    const std::string part = ReadFileText(zoomed);
    EXPECT_NE(part.find(">Valve replaced<"), std::string::npos);
    EXPECT_EQ(part.find("Shift end"), std::string::npos) << "a marker outside the range shown";

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("print.pdf"));
    window->PrintDialog = [](QPrinter&) { return true; };
    ASSERT_TRUE(window->Print(printer));
    const std::string text = Poppler("pdftotext", {dir.filePath("print.pdf"), "-"});
    EXPECT_NE(text.find("Valve replaced"), std::string::npos) << text;
    EXPECT_EQ(text.find("Shift end"), std::string::npos) << text;
}

TEST_F(MarkersWindowTest, TheMarkerDialogRefusesANameThatIsNone)
{
    const struct {
        QString name;
        bool accepted;
    } cases[] = {
        {QStringLiteral("Valve replaced"), true},
        {QStringLiteral("  "), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        MarkerDialog dialog(nullptr, QStringLiteral("2010-05-01 03:00:00.000 +02:00"), {c.name, QStringLiteral("a\nb")});
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.ProblemText().isEmpty(), c.accepted) << dialog.ProblemText().toStdString();
        EXPECT_EQ(dialog.Words().note, QStringLiteral("a\nb"));
    }
}

}  // namespace
