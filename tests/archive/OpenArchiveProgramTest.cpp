// --archive TARGET --device NAME --open on both back ends: written out without a display
// (--export, --chart) as the built program's own process, the data window in this one, and a
// device the archive does not hold ending with status 1; --stats and --find of the device's range.
#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

#include "archive/ArchiveChannels.h"
#include "archive/ProgramFixture.h"
#include "dataview/DataWindow.h"
#include "records/DataSetCsvFormat.h"
#include "cli/CommandLine.h"
#include "cli/OpenArchiveCommand.h"

namespace {

constexpr uint32_t First = 1272682800;  // 2010-05-01 03:00 UTC
constexpr uint32_t Step = 3 * 3600;
constexpr size_t Rows = 40;
constexpr int32_t Offset = 2;

class OpenArchiveProgramTest : public ArchiveProgramFixture {
protected:
    void SetUp() override
    {
        ArchiveProgramFixture::SetUp();
        if (IsSkipped())
            return;
        Archive archive(Target());
        const int64_t id = archive.DeviceId("press-1");
        DownloadRequest request;
        request.utcOffset = Offset;
        const int64_t download = archive.BeginDownload(id, request);
        for (size_t i = 0; i < Rows; ++i) {
            DataSetRecord record;
            record.MaxCount = 99;
            record.ProcessCount = static_cast<uint32_t>(i);
            record.TimeSecs = First + static_cast<uint32_t>(i) * Step;
            record.Inputs = static_cast<uint16_t>(1u << (i % 16));
            record.CounterValue[3] = 4000000000u + static_cast<uint32_t>(i);
            stored.push_back(record);
        }
        archive.Store(id, download, stored, static_cast<int64_t>(Rows));
        archive.FinishDownload(download, "Download complete", static_cast<int64_t>(Rows));
    }

    // The CSV of stored rows [first, first + count), as an export writes them.
    std::string Expected(size_t first, size_t count) const
    {
        std::string text = DataSetCsvHeader();
        for (size_t i = first; i < first + count; ++i)
            text += DataSetCsvRow(stored[i].ToDataSet(), Offset);
        return text;
    }

    QStringList ArchiveArguments(const char* device = "press-1") const
    {
        return {"--archive", QString::fromStdString(target), "--device", device};
    }

    // Standard error without Qt's note about a missing runtime folder.
    static std::string Said(const Outcome& outcome)
    {
        std::string err = outcome.err;
        if (err.rfind("QStandardPaths:", 0) == 0)
            err.erase(0, err.find('\n') + 1);
        return err;
    }

    QByteArray Hash() const
    {
        return QCryptographicHash::hash(QByteArray::fromStdString(File(QString::fromStdString(target))),
                                        QCryptographicHash::Sha256);
    }

    std::vector<DataSetRecord> stored;
};

TEST_P(OpenArchiveProgramTest, WritesTheDevicesRangeWithoutADisplay)
{
    const QByteArray before = GetParam() == Backend::Sqlite ? Hash() : QByteArray();
    // 06:00 to 12:00 UTC of the first day: the second to the fourth data set.
    const Outcome ranged = Run(QStringList(ArchiveArguments()) << "--open" << "--start" << "2010-05-01 06:00" << "--stop"
                                                      << "2010-05-01 12:00" << "--utc-offset" << "0" << "--export"
                                                      << dir.filePath("range.csv"));
    ASSERT_EQ(ranged.exitStatus, 0) << ranged.err;
    EXPECT_EQ(Said(ranged), "status: 3 data sets exported\n");
    EXPECT_EQ(File(dir.filePath("range.csv")), Expected(1, 3));

    // Without --start and --stop, every data set; the bare --open last, the chart beside.
    const Outcome all = Run(QStringList{"--export", dir.filePath("all.csv"), "--chart", dir.filePath("all.png")}
                            << ArchiveArguments() << "--open");
    ASSERT_EQ(all.exitStatus, 0) << all.err;
    EXPECT_EQ(File(dir.filePath("all.csv")), Expected(0, Rows));
    EXPECT_EQ(QImage(dir.filePath("all.png")).size(), QSize(1200, 800));

    // The chart alone.
    const Outcome chart = Run(QStringList(ArchiveArguments()) << "--open=" << "--chart" << dir.filePath("chart.svg"));
    ASSERT_EQ(chart.exitStatus, 0) << chart.err;
    EXPECT_EQ(Said(chart), "status: chart written\n");
    EXPECT_TRUE(File(dir.filePath("chart.svg")).find("<svg") != std::string::npos);

    const Outcome unknown = Run(QStringList(ArchiveArguments("press-9")) << "--open" << "--export" << dir.filePath("no.csv"));
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_NE(unknown.err.find("has no device 'press-9'."), std::string::npos) << unknown.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("no.csv")));

    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(Hash(), before) << "the archive changed";
    }
}

// Without a device that the archive holds, the export names the devices it does hold; with
// neither --device nor --address it asks for --device rather than naming an address nobody typed.
TEST_P(OpenArchiveProgramTest, AnExportWithoutAKnownDeviceListsTheArchivesDevices)
{
    {
        Archive archive(Target());
        archive.DeviceId("press-2");
    }
    const QString archive = QString::fromStdString(target);
    const QString out = dir.filePath("shift.csv");
    const struct {
        QStringList arguments;
        const char* starts;
    } cases[] = {
        {{"--archive", archive, "--export", out}, "error: --device is needed; the archive "},
        {{"--archive", archive, "--export", out, "--device", "press-9"}, "error: The archive "},
        {{"--archive", archive, "--export", out, "--address", "127.0.0.1"}, "error: The archive "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.exitStatus, 1);
        const std::string said = Said(outcome);
        EXPECT_EQ(said.rfind(c.starts, 0), 0u) << said;
        EXPECT_NE(said.find(" holds: press-1, press-2.\n"), std::string::npos) << said;
        // The address's default name only where an address was typed.
        EXPECT_EQ(said.find("no device '127.0.0.1:49153'") != std::string::npos, c.arguments.contains("--address"))
            << said;
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_P(OpenArchiveProgramTest, AloneItShowsTheRangeInADataWindow)
{
    const CommandLine commandLine =
        ParseCommandLine(QStringList{"kalvex_logger_client"}
                         << ArchiveArguments() << "--open" << "--start" << "2010-05-02" << "--utc-offset" << "0");
    ASSERT_EQ(commandLine.error, "");
    std::ostringstream status;
    int exitStatus = -1;
    std::unique_ptr<OwnedDataWindow> window(OpenArchiveOption(commandLine.options, status, exitStatus));
    ASSERT_NE(window, nullptr) << status.str();
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().startsWith("press-1, ")) << window->windowTitle().toStdString();
    // From 2010-05-02 00:00 UTC: the ninth data set on (03:00 the day before, every 3 hours).
    const DataSetTable& table = window->OwnTable();
    ASSERT_EQ(table.Size(), Rows - 7);
    for (size_t i = 0; i < table.Size(); ++i) {
        ASSERT_EQ(table.Row(i), stored[i + 7]) << i;
        ASSERT_EQ(table.UtcOffset(i), Offset) << i;
    }
    EXPECT_EQ(status.str(), "status: 33 data sets read\n");

    const CommandLine unknown = ParseCommandLine(QStringList{"kalvex_logger_client"} << ArchiveArguments("press-9") << "--open");
    ASSERT_EQ(unknown.error, "");
    std::ostringstream refused;
    EXPECT_EQ(OpenArchiveOption(unknown.options, refused, exitStatus), nullptr);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_NE(refused.str().find("has no device 'press-9'."), std::string::npos) << refused.str();
}

TEST_P(OpenArchiveProgramTest, StatsOfTheDevicesRangeInTheChannelsTheArchiveKeeps)
{
    {
        Archive archive(Target());
        ChannelSettings channels;
        channels.Set({ChannelId::Kind::Counter, 3}, {"Strokes", "st", 2, 0, true});
        ArchiveChannels(archive).Keep("press-1", channels);
    }
    // At +02:00 data set i is at 2010-05-01 05:00 + 3i hours: 2 May 0:00 to 3 May 23:59:59 holds 7..22.
    QStringList arguments = ArchiveArguments();
    arguments << "--stats" << "--json" << "--start" << "2010-05-02" << "--stop" << "2010-05-03" << "--utc-offset" << "2"
              << "--time-zone" << "Europe/Berlin";
    const Outcome outcome = Run(arguments);
    ASSERT_EQ(outcome.exitStatus, 0) << Said(outcome);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    EXPECT_EQ(json["count"].toInt(), 16);
    EXPECT_EQ(json["range"].toObject()["first"].toString(), "2010-05-02T02:00:00.000+02:00");
    EXPECT_EQ(json["range"].toObject()["last"].toString(), "2010-05-03T23:00:00.000+02:00");
    EXPECT_EQ(json["range"].toObject()["seconds"].toDouble(), 15 * 3 * 3600.0);
    EXPECT_EQ(json["gaps"].toObject()["count"].toInt(), 0);
    const QJsonObject strokes = json["channels"].toObject()["CounterValue3"].toObject();
    EXPECT_EQ(strokes["name"].toString(), "Strokes");
    EXPECT_EQ(strokes["first"].toDouble(), 2 * 4000000007.0);
    EXPECT_EQ(strokes["delta"].toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(strokes["rate_per_hour"].toDouble(), 30.0 / 45);
    // Inputs.7 is on in data set 7 alone, from then to data set 8.
    const QJsonObject input = json["channels"].toObject()["Inputs.7"].toObject();
    EXPECT_EQ(input["on_seconds"].toDouble(), 3 * 3600.0);
    EXPECT_EQ(input["rising"].toInt(), 0);
    EXPECT_EQ(input["falling"].toInt(), 1);

    QStringList empty = ArchiveArguments();
    empty << "--stats" << "--start" << "2011-01-01";
    const Outcome none = Run(empty);
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(Said(none).find("error: the range holds no data set"), std::string::npos) << Said(none);

    QStringList unknown = ArchiveArguments("press-9");
    unknown << "--stats";
    const Outcome missing = Run(unknown);
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(Said(missing).find("has no device 'press-9'"), std::string::npos) << Said(missing);
}

// --find reads the same range and channels as --stats: names the archive keeps, figures in
// their unit, data sets numbered in the range read.
TEST_P(OpenArchiveProgramTest, FindInTheDevicesRangeByTheNamesTheArchiveKeeps)
{
    {
        Archive archive(Target());
        ChannelSettings channels;
        channels.Set({ChannelId::Kind::Counter, 3}, {"Strokes", "st", 2, 0, true});
        channels.Set({ChannelId::Kind::Input, 7}, {"Door", "", 1, 0, true});
        ArchiveChannels(archive).Keep("press-1", channels);
    }
    const struct {
        const char* expression;
        QStringList range;
        int status;
        const char* out;
    } cases[] = {
        // Inputs.7 is on in data sets 8, 24 and 40 (i = 7, 23, 39), 2, 4 and 6 May 00:00 UTC.
        {"Door rises", {}, 0,
         "2010-05-02T02:00:00.000+02:00 data set 8: Door 0 -> 1\n"
         "2010-05-04T02:00:00.000+02:00 data set 24: Door 0 -> 1\n"
         "2010-05-06T02:00:00.000+02:00 data set 40: Door 0 -> 1\n"},
        // 2 to 3 May at +02:00 starts with i = 7: its rise from i = 6 lies outside.
        {"Door rises", {"--start", "2010-05-02", "--stop", "2010-05-03", "--utc-offset", "2"}, 1, ""},
        {"Door falls", {"--start", "2010-05-02", "--stop", "2010-05-03", "--utc-offset", "2"}, 0,
         "2010-05-02T05:00:00.000+02:00 data set 2: Door 1 -> 0\n"},
        // Raw 4000000000 + i, shown x 2.
        {"Strokes above 8000000030", {}, 0,
         "2010-05-03T05:00:00.000+02:00 data set 17: Strokes 8000000030 -> 8000000032 st\n"},
        {"Inputs.16 rises", {}, 64, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        QStringList arguments = ArchiveArguments();
        arguments << "--find" << c.expression << "--time-zone" << "Europe/Berlin" << c.range;
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.exitStatus, c.status) << Said(outcome);
        EXPECT_EQ(outcome.out, c.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OpenArchiveProgramTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
