// The channels kept in the archive on both back ends: what is kept comes back exactly, reads
// as plain rows in SQL, is replaced whole, and an archive read as it is (older, or read only)
// is never asked for a table it may not have. The window of a run with --archive keeps its
// edits there, and reading out draws its chart in them.
#include <QTableWidget>

#include "archive/ArchiveChannels.h"
#include "archive/ArchiveSchema.h"
#include "archive/ProgramFixture.h"
#include "dataview/ChannelsDialog.h"
#include "dataview/ChannelsStore.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "records/ChannelSettingsFile.h"
#include "support/FileText.h"
#include "dataview/ArchiveChannelsPlace.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"

namespace {

class ArchiveChannelsTest : public ArchiveProgramFixture {
protected:
    static ChannelSettings Press()
    {
        return ReadChannelSettings("[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.000277777778\n"
                                   "[CounterValue3]\nscale=-0.1\noffset=273.15\nunit=\xC2\xB0" "C\n"
                                   "[ErrorCounter1]\nshown=false\n"
                                   "[Outputs.3]\nname=Valve 3 \xE2\x80\x93 north\n"
                                   "[Alarms.31]\nname=<b>Door</b> & 'gate'\n");
    }

    static ArchiveOpening ReadOnly()
    {
        ArchiveOpening opening;
        opening.readOnly = true;
        return opening;
    }
};

TEST_P(ArchiveChannelsTest, ChannelsAreKeptPerDeviceAsRowsAQueryCanJoin)
{
    Archive archive(Target());
    ArchiveChannels channels(archive);
    EXPECT_TRUE(channels.Kept());
    channels.Keep("press-1", Press());
    ChannelSettings other;
    other.Set({ChannelId::Kind::Input, 0}, ChannelSetting{"Start", "", 1, 0, true});
    channels.Keep("press-2", other);

    // Every value back exactly, the scale's last digits and all, for each device its own.
    EXPECT_EQ(channels.Load("press-1"), Press());
    EXPECT_EQ(channels.Load("press-2"), other);
    EXPECT_TRUE(channels.Load("press-3").AllDefault());
    EXPECT_FALSE(archive.FindDevice("press-3")) << "loading registered a device";
    EXPECT_EQ(channels.Devices(), (std::vector<std::string>{"press-1", "press-2"}));

    // A row a channel with a setting, under the CSV's names, as a query reads them.
    EXPECT_EQ(Column("SELECT c.channel || '|' || c.name || '|' || c.unit FROM channels c "
                     "JOIN devices d ON d.id = c.device_id WHERE d.name = 'press-1' ORDER BY c.channel"),
              (std::vector<std::string>{"Alarms.31|<b>Door</b> & 'gate'|", "CounterValue0|Pump 1 runtime|h",
                                        "CounterValue3||\xC2\xB0" "C", "ErrorCounter1||",
                                        "Outputs.3|Valve 3 \xE2\x80\x93 north|"}));
    EXPECT_EQ(Column("SELECT CAST(7200 * scale + value_offset AS INTEGER) FROM channels WHERE channel = 'CounterValue0'"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(Column("SELECT channel FROM channels WHERE NOT shown"), std::vector<std::string>{"ErrorCounter1"});

    // Kept again: replaced whole, the channels back at their default gone.
    ChannelSettings fewer = Press();
    fewer.Set({ChannelId::Kind::Output, 3}, ChannelSetting());
    fewer.Set({ChannelId::Kind::ErrorCounter, 1}, ChannelSetting());
    channels.Keep("press-1", fewer);
    EXPECT_EQ(channels.Load("press-1"), fewer);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM channels c JOIN devices d ON d.id = c.device_id WHERE d.name = 'press-1'"), 3);
    channels.Keep("press-1", ChannelSettings());
    EXPECT_EQ(channels.Devices(), std::vector<std::string>{"press-2"});
    EXPECT_EQ(channels.Load("press-2"), other);
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(Column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

// The device's zone and gap are kept with its channels, in a row no channel is called.
TEST_P(ArchiveChannelsTest, TheDevicesZoneAndGapAreKeptWithItsChannels)
{
    Archive archive(Target());
    ArchiveChannels channels(archive);
    ChannelSettings press = Press();
    press.SetTimeZone("America/New_York");
    press.SetGapSeconds(90.5);
    channels.Keep("press-1", press);
    ChannelSettings zoneOnly;
    zoneOnly.SetTimeZone("UTC");
    channels.Keep("press-2", zoneOnly);

    const ChannelSettings back = channels.Load("press-1");
    EXPECT_EQ(back, press);
    EXPECT_EQ(back.TimeZone(), "America/New_York");
    EXPECT_EQ(back.GapSeconds(), 90.5);
    EXPECT_EQ(channels.Load("press-2").TimeZone(), "UTC");
    EXPECT_EQ(channels.Devices(), (std::vector<std::string>{"press-1", "press-2"}));
    EXPECT_EQ(Column("SELECT c.name FROM channels c JOIN devices d ON d.id = c.device_id "
                     "WHERE d.name = 'press-1' AND c.channel = 'Device'"),
              std::vector<std::string>{"America/New_York"});

    // Back to the machine's zone and a gap from the data: the row goes.
    press.SetTimeZone("");
    press.SetGapSeconds(0);
    channels.Keep("press-1", press);
    EXPECT_EQ(channels.Load("press-1"), press);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM channels WHERE channel = 'Device'"), 1);

    // A zone this system does not know, written by another: the machine's, the rest kept.
    Execute("UPDATE channels SET name = 'Mars/Base', value_offset = 30 WHERE channel = 'Device'");
    const ChannelSettings foreign = channels.Load("press-2");
    EXPECT_EQ(foreign.TimeZone(), "");
    EXPECT_EQ(foreign.GapSeconds(), 30);
}

// The decimals ride in a row no channel is called, so an archive needs no new column and a
// program that knows none reads the rest as before.
TEST_P(ArchiveChannelsTest, TheDecimalsComeBackAndADamagedEntryIsAutomatic)
{
    Archive archive(Target());
    ArchiveChannels channels(archive);
    ChannelSettings press = Press();
    const struct {
        ChannelId id;
        int decimals;
    } set[] = {{{ChannelId::Kind::Counter, 0}, 2}, {{ChannelId::Kind::Counter, 5}, 0}, {{ChannelId::Kind::ErrorCounter, 2}, 9}};
    for (const auto& c : set) {
        ChannelSetting setting = press.Of(c.id);
        setting.decimals = c.decimals;
        press.Set(c.id, setting);
    }
    channels.Keep("press-1", press);
    EXPECT_EQ(channels.Load("press-1"), press);
    EXPECT_EQ(Column("SELECT name FROM channels WHERE channel = 'Decimals'"), std::vector<std::string>{"2,,,,,0,,,9"});

    // Written by hand or by another: what cannot be kept stays automatic, the rest is taken.
    Execute("UPDATE channels SET name = 'x,3,12,-1' WHERE channel = 'Decimals'");
    const ChannelSettings back = channels.Load("press-1");
    EXPECT_EQ(back.Of({ChannelId::Kind::Counter, 0}).decimals, ChannelSetting::AutomaticDecimals);
    EXPECT_EQ(back.Of({ChannelId::Kind::Counter, 1}).decimals, 3);
    EXPECT_EQ(back.Of({ChannelId::Kind::Counter, 2}).decimals, ChannelSetting::AutomaticDecimals);
    EXPECT_EQ(back.Of({ChannelId::Kind::Counter, 0}).unit, "h") << "the rest as kept";

    // All automatic again: the row goes.
    channels.Keep("press-1", Press());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM channels WHERE channel = 'Decimals'"), 0);
    EXPECT_EQ(channels.Load("press-1"), Press());
}

// Limits ride in a row each ("<" low, ">" high), kept in the value's column exactly; a row
// that cannot be kept (on a bit, past the other limit) is passed over.
TEST_P(ArchiveChannelsTest, TheLimitsComeBackExactlyAndOnesThatCannotBeKeptArePassedOver)
{
    Archive archive(Target());
    ArchiveChannels channels(archive);
    ChannelSettings press = Press();
    ChannelSetting pressure = press.Of({ChannelId::Kind::Counter, 1});
    pressure.low = -0.1;
    pressure.high = 850.25;
    press.Set({ChannelId::Kind::Counter, 1}, pressure);
    ChannelSetting errors;
    errors.high = 3;
    press.Set({ChannelId::Kind::ErrorCounter, 2}, errors);
    channels.Keep("press-1", press);
    EXPECT_EQ(channels.Load("press-1"), press);
    EXPECT_EQ(Column("SELECT channel FROM channels WHERE channel LIKE '<%' OR channel LIKE '>%' ORDER BY channel"),
              (std::vector<std::string>{"<CounterValue1", ">CounterValue1", ">ErrorCounter2"}));

    Execute("UPDATE channels SET value_offset = -5 WHERE channel = '>CounterValue1'");
    Execute("INSERT INTO channels (device_id, channel, value_offset) SELECT device_id, '>Outputs.1', 1 FROM channels "
            "WHERE channel = '>ErrorCounter2'");
    const ChannelSettings back = channels.Load("press-1");
    EXPECT_EQ(back.Of({ChannelId::Kind::Counter, 1}).low, -0.1);
    EXPECT_FALSE(back.Of({ChannelId::Kind::Counter, 1}).high) << "below the low limit";
    EXPECT_TRUE(back.Of({ChannelId::Kind::Output, 1}).IsDefault());
    EXPECT_EQ(back.Of({ChannelId::Kind::ErrorCounter, 2}).high, 3.0);

    channels.Keep("press-1", Press());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM channels WHERE channel LIKE '<%' OR channel LIKE '>%'"), 0);
}

TEST_P(ArchiveChannelsTest, RowsWrittenByHandTakeTheDefaultsAndThoseNoSettingCanBeArePassedOver)
{
    Archive archive(Target());
    const int64_t device = archive.DeviceId("press-1");
    const QString id = QString::number(device);
    // Columns left out take the defaults; the rest as a user's SQL might leave them.
    Execute("INSERT INTO channels (device_id, channel, name) VALUES (" + id + ", 'CounterValue1', 'Feed')");
    Execute("INSERT INTO channels (device_id, channel, unit, scale) VALUES (" + id + ", 'CounterValue2', 'l', 0.5)");
    Execute("INSERT INTO channels (device_id, channel, scale) VALUES (" + id + ", 'CounterValue4', 0)");
    Execute("INSERT INTO channels (device_id, channel, scale) VALUES (" + id + ", 'Outputs.1', 2)");
    Execute("INSERT INTO channels (device_id, channel, name) VALUES (" + id + ", 'Outputs.16', 'none')");
    Execute("INSERT INTO channels (device_id, channel, name) VALUES (" + id + ", 'counterValue5', 'case')");
    Execute("INSERT INTO channels (device_id, channel, name) VALUES (" + id + ", 'Inputs.2', ' padded')");

    ChannelSettings expected;
    expected.Set({ChannelId::Kind::Counter, 1}, ChannelSetting{"Feed", "", 1, 0, true});
    expected.Set({ChannelId::Kind::Counter, 2}, ChannelSetting{"", "l", 0.5, 0, true});
    EXPECT_EQ(ArchiveChannels(archive).Load(device), expected);
}

TEST_P(ArchiveChannelsTest, AnArchiveReadAsItIsIsNeverAskedForTheTableItMayLack)
{
    Old(ChannelsSchemaVersion - 1).AddDevice("press-1");
    {
        Archive reading(Target(), ReadOnly());
        ArchiveChannels channels(reading);
        EXPECT_FALSE(channels.Kept());
        EXPECT_TRUE(channels.Load("press-1").AllDefault());
        EXPECT_TRUE(channels.Devices().empty());
        EXPECT_THROW(channels.Keep("press-1", Press()), ArchiveError);
    }
    EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"),
              std::vector<std::string>{std::to_string(ChannelsSchemaVersion - 1)});

    {
        Archive upgraded(Target());
        ArchiveChannels(upgraded).Keep("press-1", Press());
    }
    Archive reading(Target(), ReadOnly());
    ArchiveChannels channels(reading);
    EXPECT_EQ(channels.Load("press-1"), Press());
    try {
        channels.Keep("press-1", ChannelSettings());
        ADD_FAILURE() << "kept while reading only";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("open for reading only"), std::string::npos) << error.what();
    }
    EXPECT_EQ(channels.Load("press-1"), Press());
}

TEST_P(ArchiveChannelsTest, TheWindowOfARunWithAnArchiveKeepsItsChannelsThereEvenWhileRowsAreStored)
{
    Archive archive(Target());
    form->LogMenu1->DeviceName = [] { return std::string("plant-1"); };
    form->DataWindows1->SetChannelsPlace(ArchiveChannelsPlace(archive.Target(), archive.Opening()));
    ArchiveChannels(archive).Keep("plant-1", Press());
    StartSimulator(Logger(3));
    Download();
    form->LogMenu1->OpenChart();
    DataWindow* window = form->DataWindows1->Chart();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Model().headerData(DataSetModel::FirstCounterColumn, Qt::Horizontal).toString().toStdString(),
              "Pump 1 runtime [h]");

    // Edited while a transaction of data sets is open on the run's own connection.
    const int64_t device = archive.DeviceId("plant-1");
    const int64_t download = archive.BeginDownload(device, {});
    DataSetRecord row;
    row.TimeSecs = May2010 + 7;
    if (archive.Pipelined())
        archive.Send(device, download, &row, 1);
    ChannelsDialog* dialog = window->OpenChannelsDialog();
    dialog->Table().item(0, ChannelsDialog::NameColumn)->setText(QStringLiteral("Pump 1"));
    dialog->accept();
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (archive.Pipelined()) {
        size_t added = 0;
        archive.SendCommit(download, 1, [&](size_t rows, const ArchiveError* error) {
            EXPECT_EQ(error, nullptr) << error->what();
            added = rows;
        });
        archive.Wait();
        EXPECT_EQ(added, 1u);
    }
    ChannelSettings edited = Press();
    ChannelSetting pump = edited.Of({ChannelId::Kind::Counter, 0});
    pump.name = "Pump 1";
    edited.Set({ChannelId::Kind::Counter, 0}, pump);
    EXPECT_EQ(ArchiveChannels(archive).Load("plant-1"), edited);
    EXPECT_TRUE(LoadDeviceChannels(QStringLiteral("plant-1")).AllDefault()) << "kept in the settings file too";

    // An archive out of reach: the window shows the ids (and says why), then the edits, and
    // why they were not kept.
    form->DataWindows1->SetChannelsPlace(
        ArchiveChannelsPlace(ParseArchiveTarget(dir.filePath("gone/archive.db").toStdString()), archive.Opening()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("There is no archive at"), std::string::npos) << errors[0];
    errors.clear();
    dialog = window->OpenChannelsDialog();
    dialog->Table().item(0, ChannelsDialog::NameColumn)->setText(QStringLiteral("Pump 2"));
    dialog->accept();
    EXPECT_EQ(window->Model().headerData(DataSetModel::FirstCounterColumn, Qt::Horizontal).toString().toStdString(),
              "Pump 2");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("gone"), std::string::npos) << errors[0];
}

TEST_P(ArchiveChannelsTest, ReadingOutDrawsTheChartInTheKeptChannelsUnlessOthersAreGiven)
{
    {
        Archive archive(Target());
        const int64_t device = archive.DeviceId("plant-1");
        DataSetRecord row;
        row.TimeSecs = May2010 + 60;
        row.CounterValue[0] = 7200;
        archive.Store(device, archive.BeginDownload(device, {}), {row}, 1);
        ArchiveChannels(archive).Keep("plant-1", Press());
    }
    const QString csv = dir.filePath("out.csv");
    const QString svg = dir.filePath("out.svg");
    const QStringList arguments{"--archive", QString::fromStdString(target), "--device", "plant-1", "--export", csv,
                                "--chart", svg};
    Outcome outcome = Run(arguments);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(ReadFileText(svg).find(">Pump 1 runtime [h]<"), std::string::npos);
    EXPECT_NE(File(csv).find(",7200,"), std::string::npos) << "the CSV keeps the raw values";

    const QString given = dir.filePath("given.ini");
    {
        QFile file(given);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[CounterValue0]\nname=Given name\n");
    }
    outcome = Run(QStringList(arguments) << "--channels" << given);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(ReadFileText(svg).find(">Given name<"), std::string::npos);
    EXPECT_EQ(ReadFileText(svg).find("Pump 1 runtime"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveChannelsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
