// The Channels dialog of the data window, driven as the user does, without waiting on it:
// edits applied on OK and kept for the device, refused rows named, Load... and Save As...
// through the channels file.
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dataview/ChannelsDialog.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "records/ChannelSettingsFile.h"
#include "support/FileText.h"

namespace {

// Each test opens the dialog from a data window, types into its table or fields, and calls accept
// or reject directly, so no modal loop holds the test up. What an OK did is read back from the
// window's model, its status line and the list kept, which KeepChannels fills. An entry in kept
// therefore means that an OK went through, and an empty list that nothing was taken. The fixture
// is built anew for each test, with one data set whose counter 0 stands at 7200.
class ChannelsDialogTest : public ::testing::Test {
protected:
    // The row is appended before CatchUp, because the first test reads its cell back through the
    // window's model.
    void SetUp() override
    {
        DataSetRecord row;
        row.CounterValue[0] = 7200;
        table.Append(row, 0);
        window = std::make_unique<DataWindow>(table);
        window->DeviceName = [] { return QStringLiteral("press-1"); };
        // Each call adds one entry, so a test can tell one OK from none or from two.
        window->KeepChannels = [this](const ChannelSettings& channels) { kept.push_back(channels); };
        window->CatchUp();
    }

    // The channel's ordinal is its row in the table. setText works whatever the item's flags are,
    // so this helper would also write into a cell that the user cannot edit; whether a cell is
    // locked has to be checked by its flags.
    static void Edit(ChannelsDialog& dialog, ChannelId id, int column, const QString& text)
    {
        dialog.Table().item(id.Ordinal(), column)->setText(text);
    }

    // Declared before the window built on it, so it is destroyed after the window.
    DataSetTable table;
    std::unique_ptr<DataWindow> window;
    std::vector<ChannelSettings> kept;
    const ChannelId counter0{ChannelId::Kind::Counter, 0};
    const ChannelId output3{ChannelId::Kind::Output, 3};
};

// Follows one OK to all its ends: the kept settings, the column header and the displayed value. It
// edits a counter, which takes a scale, and an output bit, which takes only a name and the shown
// mark here.
TEST_F(ChannelsDialogTest, OkAppliesTheRowsAndKeepsThemForTheDevice)
{
    ChannelsDialog* dialog = window->OpenChannelsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // One row for each channel is what lets an ordinal serve as the row number.
    EXPECT_EQ(dialog->Table().rowCount(), ChannelCount);
    Edit(*dialog, counter0, ChannelsDialog::NameColumn, QStringLiteral("Pump 1 runtime"));
    Edit(*dialog, counter0, ChannelsDialog::UnitColumn, QStringLiteral("h"));
    Edit(*dialog, counter0, ChannelsDialog::ScaleColumn, QStringLiteral("0.5"));
    Edit(*dialog, output3, ChannelsDialog::NameColumn, QStringLiteral("Valve 3"));
    // Shown is a check box, so it is set by its check state and not by text.
    dialog->Table().item(output3.Ordinal(), ChannelsDialog::ShownColumn)->setCheckState(Qt::Unchecked);
    // A bit's scale cannot be typed at all.
    EXPECT_FALSE(dialog->Table().item(output3.Ordinal(), ChannelsDialog::ScaleColumn)->flags() & Qt::ItemIsEditable);
    dialog->accept();

    // An assertion that ends the test, since kept[0] is read in the lines after it.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Of(counter0).name, "Pump 1 runtime");
    EXPECT_EQ(kept[0].Of(counter0).scale, 0.5);
    EXPECT_FALSE(kept[0].Of(output3).shown);
    EXPECT_EQ(window->Model().headerData(DataSetModel::FirstCounterColumn, Qt::Horizontal).toString().toStdString(),
              "Pump 1 runtime [h]");
    // The raw 7200 times 0.5 gives 3600.
    EXPECT_EQ(window->Model().data(window->Model().index(0, DataSetModel::FirstCounterColumn)).toString().toStdString(),
              "3600.0");  // a scale of 0.5 shows its one decimal
}

// The device's zone and gap above the channels: a zone is offered from the system's names,
// an unknown one or a gap below 0 refused, and OK shows the window's times in the zone.
TEST_F(ChannelsDialogTest, TheDevicesZoneAndGapAreEditedAndAnUnknownZoneIsRefused)
{
    ChannelsDialog* dialog = window->OpenChannelsDialog();
    auto* zone = dialog->findChild<QLineEdit*>(QStringLiteral("channels-time-zone"));
    auto* gap = dialog->findChild<QLineEdit*>(QStringLiteral("channels-gap"));
    // findChild gives null when no child has that object name, and both pointers are used from
    // here on.
    ASSERT_TRUE(zone && gap);
    // The fixture sets no zone and no gap, so these are the defaults: an empty zone and a gap of 0
    // seconds.
    EXPECT_EQ(zone->text(), "");
    EXPECT_EQ(gap->text(), "0");
    ASSERT_NE(zone->completer(), nullptr);
    // This needs the completer to run on a QStringListModel; with another kind of model the cast
    // gives null.
    const QStringList offered = qobject_cast<QStringListModel*>(zone->completer()->model())->stringList();
    EXPECT_TRUE(offered.contains(QStringLiteral("Europe/Berlin")));
    EXPECT_TRUE(offered.contains(QStringLiteral("UTC")));
    // Qt's own list of zone ids also has fixed offsets from UTC, and the completer must not offer
    // this one.
    EXPECT_FALSE(offered.contains(QStringLiteral("UTC+02:00")));

    // Each entry is wrong in one field only, so the message shows which check refused it. "-5" is
    // read as a number and fails the range, while "5 s" is not read as a number at all.
    const struct {
        const char* zone;
        const char* gap;
        const char* problem;
    } refused[] = {
        {"Europe/Atlantis", "0", "Time zone: unknown time zone 'Europe/Atlantis'"},
        {"UTC", "-5", "Gap: the gap is a number of seconds, 0 or more"},
        {"UTC", "5 s", "Gap: the gap is no number"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.zone);
        zone->setText(QString::fromLatin1(c.zone));
        gap->setText(QString::fromLatin1(c.gap));
        dialog->accept();
        // A refused OK leaves the dialog open, so the next entry is typed into the same one.
        EXPECT_TRUE(dialog->isVisible());
        // Only the beginning is compared, so the message may go on after these words.
        EXPECT_TRUE(dialog->ProblemText().startsWith(QString::fromLatin1(c.problem))) << dialog->ProblemText().toStdString();
    }
    EXPECT_TRUE(kept.empty());

    // Blanks around a zone are dropped before it is looked up and kept, unlike those around a
    // channel's name, which are refused.
    zone->setText(QStringLiteral(" America/New_York "));
    gap->setText(QStringLiteral("120"));
    dialog->accept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].TimeZone(), "America/New_York");
    EXPECT_EQ(kept[0].GapSeconds(), 120);
    EXPECT_EQ(window->Zone().Name().toStdString(), "America/New_York");
    EXPECT_TRUE(window->StatusLineText().endsWith(QStringLiteral(", America/New_York")));

    // Opened again, it shows what is set.
    ChannelsDialog* again = window->OpenChannelsDialog();
    EXPECT_EQ(again->findChild<QLineEdit*>(QStringLiteral("channels-time-zone"))->text(), "America/New_York");
    EXPECT_EQ(again->findChild<QLineEdit*>(QStringLiteral("channels-gap"))->text(), "120");
    // Closes the dialog without applying anything.
    again->reject();
}

TEST_F(ChannelsDialogTest, ARowThatCannotBeKeptIsNamedAndNothingIsTaken)
{
    // Every entry spoils one cell of counter 0, and the message must begin with that channel's id.
    // "1e999" is too large for a double and counts as no number, and "1,5" fails because a comma
    // is no decimal point. The literal after U+2028 is split because the digit 1 would otherwise
    // be read as part of the hex escape.
    const struct {
        int column;
        const char* text;
        const char* problem;
    } cases[] = {
        {ChannelsDialog::ScaleColumn, "0", "CounterValue0: a scale is a finite number other than 0"},
        {ChannelsDialog::ScaleColumn, "ten", "CounterValue0: a scale or offset is no number"},
        {ChannelsDialog::OffsetColumn, "1,5", "CounterValue0: a scale or offset is no number"},
        {ChannelsDialog::NameColumn, " Pump", "CounterValue0: the name begins or ends with a blank"},
        {ChannelsDialog::NameColumn, "Pump\xE2\x80\xA8" "1", "CounterValue0: the name holds a line break (U+2028)"},
        {ChannelsDialog::UnitColumn, "\xE2\x81\xA7h", "CounterValue0: the unit holds a bidirectional control character (U+2067)"},
        {ChannelsDialog::DecimalsColumn, "10", "CounterValue0: decimals are 0 to 9, or empty for as many as the scale needs"},
        {ChannelsDialog::DecimalsColumn, "-2", "CounterValue0: decimals are 0 to 9, or empty for as many as the scale needs"},
        {ChannelsDialog::DecimalsColumn, "2.5", "CounterValue0: the decimals are no whole number"},
        {ChannelsDialog::HighColumn, "high", "CounterValue0: a limit is no number"},
        {ChannelsDialog::LowColumn, "1e999", "CounterValue0: a limit is no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ChannelsDialog* dialog = window->OpenChannelsDialog();
        // The texts hold UTF-8 sequences of several bytes, which fromLatin1 would turn into
        // separate characters.
        Edit(*dialog, counter0, c.column, QString::fromUtf8(c.text));
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->ProblemText().toStdString(), c.problem);
        // Dropping the bad edit lets the next round open a new dialog on the unchanged defaults,
        // so no two faults mix.
        dialog->reject();
    }
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(window->Model().Channels().AllDefault());
}

TEST_F(ChannelsDialogTest, SaveAsWritesTheChannelsFileAndLoadReadsItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("press.ini"));
    ChannelsDialog* dialog = window->OpenChannelsDialog();
    // Both hooks answer with the same path in place of a file dialog, so Load... reads what Save
    // As... wrote.
    dialog->SaveFileDialog = [&] { return std::optional<QString>(path); };
    dialog->OpenFileDialog = [&] { return std::optional<QString>(path); };
    Edit(*dialog, counter0, ChannelsDialog::NameColumn, QStringLiteral("<b>Pump</b>"));
    Edit(*dialog, counter0, ChannelsDialog::ScaleColumn, QStringLiteral("0.000277777778"));
    Edit(*dialog, counter0, ChannelsDialog::DecimalsColumn, QStringLiteral("2"));
    // The blanks around a limit are dropped: the file and the loaded cell both hold 2.5.
    Edit(*dialog, counter0, ChannelsDialog::HighColumn, QStringLiteral(" 2.5 "));
    dialog->findChild<QPushButton*>(QStringLiteral("channels-save"))->click();
    // OK was not pressed, so the file is written from the rows as they stand in the dialog. Only
    // settings that differ from the defaults appear, which is why there is no line for unit,
    // offset or low.
    EXPECT_EQ(ReadFileText(path), "[CounterValue0]\nname=<b>Pump</b>\nscale=0.000277777778\ndecimals=2\nhigh=2.5\n");

    // Puts all rows back to the defaults first, so the texts checked below can only come from the
    // file.
    dialog->Show(ChannelSettings());
    dialog->findChild<QPushButton*>(QStringLiteral("channels-load"))->click();
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal(), ChannelsDialog::NameColumn)->text().toStdString(), "<b>Pump</b>");
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal(), ChannelsDialog::ScaleColumn)->text().toStdString(),
              "0.000277777778");
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal(), ChannelsDialog::DecimalsColumn)->text().toStdString(), "2");
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal(), ChannelsDialog::HighColumn)->text().toStdString(), "2.5");
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal(), ChannelsDialog::LowColumn)->text().toStdString(), "");
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal() + 1, ChannelsDialog::DecimalsColumn)->text().toStdString(), "")
        << "automatic shows empty";

    // A file that is no channels file: said with its line, the rows as they were.
    QFile bad(dir.filePath(QStringLiteral("bad.ini")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[Outputs.3]\nscale=2\n");
    // Closing writes out the buffered bytes before LoadFile reads the file.
    bad.close();
    EXPECT_FALSE(dialog->LoadFile(bad.fileName()));
    EXPECT_NE(dialog->ProblemText().indexOf(QLatin1String("line 2")), -1) << dialog->ProblemText().toStdString();
    EXPECT_EQ(dialog->Table().item(counter0.Ordinal(), ChannelsDialog::NameColumn)->text().toStdString(), "<b>Pump</b>");
}

}  // namespace
