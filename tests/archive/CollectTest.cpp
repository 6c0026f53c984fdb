// Collecting from a plant on a schedule, with the built program against logger simulators
// on 127.0.0.1 over both back ends: retries within a run, several collectors at once into
// one archive, the status for monitoring, and the package's service unit run as written, with a
// password credential and against a server that asks for none.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <csignal>
#include <optional>
#include <set>
#include <sstream>

#include <sys/types.h>

#include "archive/LevelCheck.h"
#include "archive/ProgramFixture.h"
#include "cli/StatusCommand.h"
#include "support/CollectSettings.h"
#include "support/SystemdUnit.h"

namespace {

class CollectTest : public ArchiveProgramFixture {
protected:
    QString WriteFile(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // A logger on a free port of 127.0.0.1, and its devices-file line.
    QString AddLogger(const QString& name, SimulatorOptions options)
    {
        options.port = 0;
        loggers.push_back(std::make_unique<LoggerSimulator>(options));
        EXPECT_TRUE(loggers.back()->start());
        return QStringLiteral("%1 127.0.0.1 %2\n").arg(name).arg(loggers.back()->port());
    }

    static bool EndsWith(const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    std::vector<std::unique_ptr<LoggerSimulator>> loggers;
};

TEST_P(CollectTest, AFailedTryIsRepeatedWithoutHoldingUpTheOthersAndACutOneResumes)
{
    SimulatorOptions denied = Logger(5, 1);
    denied.accessDenied = true;
    SimulatorOptions cut = Logger(7, 0);
    cut.resetAfterBytes = 20 + 72 * 3 + 44;  // ready check, three data sets, part of the fourth
    QString devices = QStringLiteral("refused 127.0.0.1 %1\n").arg(RefusingPort());
    devices += AddLogger("denied", denied);
    devices += AddLogger("cut", cut);
    devices += AddLogger("good", Logger(5, 1));
    const QString file = WriteFile("devices.txt", devices);

    // One job: a device waiting for its retry leaves the slot to the next.
    const Outcome outcome = Run({"--devices", file, "--jobs", "1", "--retry-delay", "0.2", "--archive",
                                 QString::fromStdString(target), "--start", "1.5.2010 0:0:0", "--stop",
                                 "20.5.2010 14:5:9", "--utc-offset", "0"});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    std::map<std::string, std::string> summary;
    for (const std::string& line : SplitLines(outcome.out))
        summary[line.substr(0, line.find(':'))] = line;
    EXPECT_TRUE(EndsWith(summary["refused"], ", 0 data sets, 0 new, 3 tries, exit 1")) << outcome.out;
    EXPECT_EQ(summary["denied"], "denied: no Connection, 0 data sets, 0 new, 1 try, exit 2") << outcome.out;
    // Each try of the cut device asked from its latest archived data set on: 3 + 3 + 3
    // received, 3 + 2 + 2 new, and the third reached the end of the logger's memory.
    EXPECT_EQ(summary["cut"], "cut: no Connection, 9 data sets, 7 new, 3 tries, exit 0") << outcome.out;
    EXPECT_EQ(summary["good"], "good: no Connection, 5 data sets, 5 new, 1 try, exit 0") << outcome.out;
    // The delay doubles; a cut device says where it resumes.
    for (const char* said : {"status: refused: ", "try 2 of 3 in 0.2 s\n", "try 3 of 3 in 0.4 s\n",
                             "try 2 of 3 in 0.2 s, from its latest archived data set\n"})
        EXPECT_NE(outcome.err.find(said), std::string::npos) << said << "\n" << outcome.err;

    // A row per try; the refused device's retries came after the next device's download.
    const auto order = Column("SELECT v.name FROM downloads w JOIN devices v ON v.id = w.device_id ORDER BY w.id");
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "refused");
    EXPECT_EQ(order[1], "denied");
    EXPECT_EQ(Column("SELECT v.name || ' ' || COUNT(*) FROM downloads w JOIN devices v ON v.id = w.device_id "
                     "GROUP BY v.name ORDER BY v.name"),
              (std::vector<std::string>{"cut 3", "denied 1", "good 1", "refused 3"}));
    EXPECT_EQ(Column("SELECT w.data_sets_received || ' ' || w.data_sets_added FROM downloads w JOIN devices v ON "
                     "v.id = w.device_id WHERE v.name = 'cut' ORDER BY w.id"),
              (std::vector<std::string>{"3 3", "3 2", "3 2"}));
    const auto sessions = loggers[1]->sessions();
    ASSERT_EQ(sessions.size(), 3);
    EXPECT_EQ(sessions[1].startSecs, cut.firstRecordSecs + 2 * cut.recordIntervalSecs);
    EXPECT_EQ(sessions[2].startSecs, cut.firstRecordSecs + 4 * cut.recordIntervalSecs);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets d JOIN devices v ON v.id = d.device_id WHERE v.name = 'cut'"), 7);
    // The resumed tries re-sent data sets already stored: the levels count each once.
    LevelCheck::ExpectLevelsMatchRows(Inspect());
    EXPECT_EQ(loggers[0]->sessions().size(), 1) << "access denied was tried again";
}

// A device that sends a data set short: the others are stored exactly as sent, the one sent
// short is said and counted, and the device fails without a retry, which, asking from its
// latest archived data set on, would never bring it back.
TEST_P(CollectTest, ADataSetSentShortFailsItsDeviceWithoutARetryAndIsNotStored)
{
    SimulatorOptions shortOne = Logger(5, 1);
    shortOne.shortDataSet = 3;
    shortOne.shortDataSetBytes = 60;
    const QString file = WriteFile("devices.txt", AddLogger("short", shortOne) + AddLogger("good", Logger(5, 1)));

    const Outcome outcome = Run({"--devices", file, "--retry-delay", "0.2", "--archive", QString::fromStdString(target),
                                 "--start", "1.5.2010 0:0:0", "--stop", "20.5.2010 14:5:9", "--utc-offset", "0"});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    const auto lines = SplitLines(outcome.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{"short: no Connection, 4 data sets, 4 new, 1 cut short, 1 try, exit 1",
                                     "good: no Connection, 5 data sets, 5 new, 1 try, exit 0"}))
        << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find("error: short: a data set cut short: 60 of its 72 bytes came before the next packet\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(loggers[0]->sessions().size(), 1) << "tried again";

    std::vector<std::string> sent = RowsSent(*loggers[0], 0);
    ASSERT_EQ(sent.size(), 5u);
    sent.erase(sent.begin() + 2);
    const QString csv = dir.filePath("short.csv");
    const Outcome exported = Run({"--archive", QString::fromStdString(target), "--device", "short", "--export", csv});
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    EXPECT_EQ(File(csv), Csv(sent));
}

// A stop signal does not wait for a device's next try.
TEST_P(CollectTest, AStopEndsTheWaitForARetry)
{
    const QString file = WriteFile("devices.txt", QStringLiteral("refused 127.0.0.1 %1\n").arg(RefusingPort()));
    QProcess program;
    Start(program, {"--devices", file, "--retry-delay", "600", "--archive", QString::fromStdString(target),
                    "--start", "2010-05-01", "--utc-offset", "0"});
    // The line may come in pieces: look at all that has come so far.
    QByteArray status;
    ASSERT_TRUE(WaitUntil([&] {
        status += program.readAllStandardError();
        return status.contains("try 2 of 3 in 600 s");
    }, 30000)) << status.toStdString();
    ASSERT_GT(program.processId(), 0);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 10000)) << "waited for the retry";
    EXPECT_EQ(program.exitCode(), 143);
    const std::string out = program.readAllStandardOutput().toStdString();
    EXPECT_TRUE(EndsWith(out, ", 0 data sets, 0 new, 1 try, exit 1\n")) << out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM downloads"), 1);
}

TEST_P(CollectTest, ThreeCollectorsWithOverlappingDevicesStoreEveryRecordOnce)
{
    constexpr int Records = 300;
    std::map<QString, QString> lines;
    for (const char* name : {"a", "b", "c", "d"}) {
        SimulatorOptions options = Logger(Records, 1);
        options.recordIntervalSecs = 7;
        options.paceMs = 1;  // the collectors' downloads of one device overlap
        lines[name] = AddLogger(name, options);
    }
    const std::map<QString, QStringList> collectors{
        {"c1", {"a", "b", "c"}}, {"c2", {"b", "c", "d"}}, {"c3", {"c", "d", "a"}}};
    Archive{Target()};  // an archive that exists, as a plant's would
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const auto& [collector, names] : collectors) {
        QString devices;
        for (const QString& name : names)
            devices += lines[name];
        const QString file = WriteFile(collector + ".txt", devices);
        programs.push_back(std::make_unique<QProcess>());
        Start(*programs.back(), {"--devices", file, "--jobs", "3", "--collector", collector, "--archive",
                                 QString::fromStdString(target), "--start", "1.5.2010 0:0:0", "--stop",
                                 "20.5.2010 14:5:9", "--utc-offset", "0"});
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::all_of(programs.begin(), programs.end(),
                               [](const auto& program) { return program->state() == QProcess::NotRunning; });
        },
        60000));
    for (const auto& program : programs)
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();

    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 4 * Records);
    // Every device's records once, and counted new by exactly one of its downloads.
    EXPECT_EQ(Column("SELECT v.name || ' ' || (SELECT COUNT(*) FROM data_sets d WHERE d.device_id = v.id) || ' ' || "
                     "(SELECT SUM(w.data_sets_added) FROM downloads w WHERE w.device_id = v.id) FROM devices v "
                     "ORDER BY v.name"),
              (std::vector<std::string>{"a 300 300", "b 300 300", "c 300 300", "d 300 300"}));
    EXPECT_EQ(Column("SELECT w.collector || ' ' || v.name || ' ' || w.data_sets_received FROM downloads w JOIN "
                     "devices v ON v.id = w.device_id ORDER BY w.collector, v.name"),
              (std::vector<std::string>{"c1 a 300", "c1 b 300", "c1 c 300", "c2 b 300", "c2 c 300", "c2 d 300",
                                        "c3 a 300", "c3 c 300", "c3 d 300"}));
    // Downloads of one device at once merged their buckets without losing or doubling any.
    LevelCheck::ExpectLevelsMatchRows(Inspect());
    for (const auto& logger : loggers)
        EXPECT_TRUE(logger->problems().isEmpty()) << logger->problems().join("; ").toStdString();
}

TEST_P(CollectTest, StatusTellsEveryDevicesLastGoodDownloadAndStaleOnesFailTheCheck)
{
    {
        ArchiveOpening opening;
        opening.collector = "host-a";
        Archive archive(Target(), opening);
        DataSetRecord record;
        record.TimeSecs = May2010 + 3600;
        const auto download = [&](const char* device, const char* startedAt, const char* ending, int rows,
                                  DownloadEnding endedBy = DownloadEnding::None) {
            const int64_t id = archive.DeviceId(device);
            const int64_t downloadId = archive.BeginDownload(id, {});
            std::vector<DataSetRecord> records;
            for (int i = 0; i < rows; ++i) {
                records.push_back(record);
                records.back().TimeSecs += static_cast<uint32_t>(60 * i);
            }
            if (rows > 0)
                archive.Store(id, downloadId, records, rows);
            if (std::string(ending) != "incomplete")
                archive.FinishDownload(downloadId, ending, rows, endedBy);
            Execute(QStringLiteral("UPDATE downloads SET started_at = '%1' WHERE id = %2").arg(startedAt).arg(downloadId));
        };
        download("beta", "2020-06-01T08:00:00.000Z", "no Connection (exit 0)", 0);
        download("beta", "2020-06-02T10:00:00.000Z", "Error (exit 1)", 0);
        download("beta", "2020-06-02T11:00:00.000Z", "no Connection (exit 1)", 0, DownloadEnding::NoAnswer);
        download("alpha", "2020-06-02T11:00:00.000Z", "no Connection (exit 0)", 5, DownloadEnding::ClosedByLogger);
        download("gamma", "2020-06-02T11:30:00.123Z", "incomplete", 0);
    }
    ClientOptions options;
    options.archive = target;
    options.status = true;
    const QDateTime now(QDate(2020, 6, 2), QTime(12, 0), Qt::UTC);
    std::ostringstream out, err;
    EXPECT_EQ(ShowArchiveStatus(options, out, err, now), 0) << err.str();
    EXPECT_EQ(SplitLines(out.str()),
              (std::vector<std::string>{
                  "alpha: last good 2020-06-02T11:00:00Z (5 data sets, 5 new); last try 2020-06-02T11:00:00Z: ended "
                  "by the logger: 5 data sets (exit 0) by host-a; 0 failed tries in a row; newest record "
                  "2010-05-01T01:04:00Z",
                  "beta: last good 2020-06-01T08:00:00Z (0 data sets, 0 new); last try 2020-06-02T11:00:00Z: no "
                  "answer after 0 data sets (exit 1) by host-a; 2 failed tries in a row; newest record none",
                  "gamma: last good never; last try 2020-06-02T11:30:00Z: incomplete by host-a; 1 failed try in a "
                  "row; newest record none"}));
    EXPECT_EQ(err.str(), "");

    // A monitoring check: older than 3 hours, or never good.
    options.staleHours = 3;
    options.json = true;
    out.str("");
    EXPECT_EQ(ShowArchiveStatus(options, out, err, now), 1);
    EXPECT_EQ(err.str(), "stale: beta: last good download 2020-06-01T08:00:00Z, 28.0 hours ago (more than 3)\n"
                         "stale: gamma: no good download\n");
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    const QJsonArray devices = document["devices"].toArray();
    ASSERT_EQ(devices.size(), 3) << out.str();
    EXPECT_EQ(devices[0]["name"].toString(), "alpha");
    EXPECT_FALSE(devices[0]["stale"].toBool());
    EXPECT_EQ(devices[0]["last_good"]["data_sets_received"].toInt(), 5);
    EXPECT_EQ(devices[0]["newest_record"].toString(), "2010-05-01T01:04:00Z");
    EXPECT_EQ(devices[1]["failed_tries_in_a_row"].toInt(), 2);
    EXPECT_EQ(devices[1]["last_try"]["ending"].toString(), "no Connection (exit 1)");
    EXPECT_EQ(devices[1]["last_try"]["ended_by"].toString(), "no-answer");
    EXPECT_EQ(devices[1]["last_try"]["how_it_ended"].toString(), "no answer after 0 data sets (exit 1)");
    EXPECT_TRUE(devices[1]["last_good"]["ended_by"].isNull());
    EXPECT_EQ(devices[1]["last_try"]["collector"].toString(), "host-a");
    EXPECT_TRUE(devices[1]["stale"].toBool());
    EXPECT_TRUE(devices[2]["last_good"].isNull());
    EXPECT_TRUE(devices[2]["newest_record"].isNull());

    // The program: reading changes nothing, and every device of 2020 is stale today.
    const Outcome program = Run({"--archive", QString::fromStdString(target), "--status", "--stale", "1"});
    EXPECT_EQ(program.exitStatus, 1) << program.err;
    EXPECT_EQ(SplitLines(program.out).size(), 3u) << program.out;
    for (const char* device : {"alpha", "beta", "gamma"})
        EXPECT_NE(program.err.find(std::string("stale: ") + device + ": "), std::string::npos) << program.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM downloads"), 5);
    const Outcome missing = Run({"--archive", dir.filePath("none.db"), "--status"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("There is no archive at"), std::string::npos) << missing.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("none.db")));
}

// An archive that has collected from no device at all fails the check: a collector that never
// ran, or one pointed at the wrong archive, must not pass for a healthy plant.
TEST_P(CollectTest, AnArchiveWithoutDevicesFailsTheStaleCheck)
{
    Archive{Target()};
    const std::string shown = "'" + ShownArchiveTarget(QString::fromStdString(target)).toStdString() + "'";
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "lines");
        ClientOptions options;
        options.archive = target;
        options.status = true;
        options.json = json;
        std::ostringstream out, err;
        const QDateTime now(QDate(2020, 6, 2), QTime(12, 0), Qt::UTC);
        EXPECT_EQ(ShowArchiveStatus(options, out, err, now), 0) << "without --stale it is only a listing";
        EXPECT_EQ(err.str(), "");
        options.staleHours = 1;
        out.str("");
        EXPECT_EQ(ShowArchiveStatus(options, out, err, now), 1);
        EXPECT_EQ(err.str(), "stale: the archive " + shown + " holds no device: nothing was collected\n");
    }
    const Outcome program = Run({"--archive", QString::fromStdString(target), "--status", "--stale", "1"});
    EXPECT_EQ(program.exitStatus, 1) << program.err;
    EXPECT_EQ(program.out, "");
    EXPECT_NE(program.err.find("stale: the archive " + shown + " holds no device: nothing was collected\n"),
              std::string::npos)
        << program.err;
}

// The package's service, run as systemd would run it: its ExecStart= line with the values
// of its settings file (what an administrator changes set to this test's), its
// Environment=, and the credentials folder that systemd makes for it, holding the archive's
// password when one was provided. The installed programs are the ones of this tree.
class CollectServiceTest : public CollectTest {
protected:
    Outcome RunService(const QString& devices, const std::optional<QByteArray>& password)
    {
        const SystemdUnit unit = ReadSystemdUnit(QStringLiteral(KALVEX_PACKAGING_DIR "/systemd/kalvex-logger-collect.service"));
        EXPECT_TRUE(unit.read);
        std::map<QString, QString> settings = Settings();
        settings["ARCHIVE"] = QString::fromStdString(target);
        settings["DEVICES"] = devices;
        settings["OPTIONS"] = "--start 2010-05-01 --utc-offset 0";  // where a new device starts
        const QString credentials = dir.filePath("credentials");
        EXPECT_TRUE(QDir().mkpath(credentials));
        if (password) {
            QFile file(credentials + "/archive-password");
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*password + "\n");
        }

        const std::map<QString, QString> installed{
            {"/usr/bin/kalvex_logger_client", KALVEX_CLIENT_PROGRAM},
            {"/usr/libexec/kalvex-logger-client/with-archive-password", KALVEX_PACKAGING_DIR "/systemd/with-archive-password"}};
        QStringList command;
        // systemd's expansion: ${KEY} as one word, $KEY split at blanks, %d the credentials.
        static const QRegularExpression braced(QStringLiteral("\\$\\{([A-Z_]+)\\}"));
        for (QString word : unit.Values("Service", "ExecStart").value(0).split(' ', Qt::SkipEmptyParts)) {
            if (word.startsWith('$') && !word.startsWith("${")) {
                command << settings[word.mid(1)].split(' ', Qt::SkipEmptyParts);
                continue;
            }
            for (auto match = braced.match(word); match.hasMatch(); match = braced.match(word))
                word.replace(match.capturedStart(), match.capturedLength(), settings[match.captured(1)]);
            word.replace("%d", credentials);
            command << (installed.count(word) ? installed.at(word) : word);
        }
        EXPECT_FALSE(command.isEmpty()) << "no ExecStart= line";
        EXPECT_TRUE(command.contains("--since-archive"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("PGPASSWORD");  // only the credential tells it
        environment.insert("CREDENTIALS_DIRECTORY", credentials);
        for (const QString& value : unit.Values("Service", "Environment")) {
            for (const QString& assignment : value.split(' ', Qt::SkipEmptyParts))
                environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        }
        program.setProcessEnvironment(environment);
        program.setProgram(command.value(0));
        const Outcome outcome = Run(command.mid(1), &program);
        EXPECT_EQ(outcome.exitStatus, 0) << command.join(' ').toStdString() << "\n" << outcome.err;
        return outcome;
    }

    // collect.conf's KEY=value lines; every setting the unit names is there.
    static std::map<QString, QString> Settings()
    {
        std::map<QString, QString> settings =
            ReadCollectSettings(QStringLiteral(KALVEX_PACKAGING_DIR "/collect/collect.conf"));
        for (const char* key : {"ARCHIVE", "DEVICES", "JOBS", "RETRIES", "RETRY_DELAY", "ARCHIVE_TIMEOUT",
                                "ARCHIVE_BUSY_TIMEOUT", "OPTIONS"})
            EXPECT_EQ(settings.count(key), 1u) << key;
        EXPECT_EQ(settings["ARCHIVE"], "/var/lib/kalvex-logger-client/archive.sqlite");
        return settings;
    }

    // Both devices' data sets, as the collector of this host stored them.
    void ExpectCollected()
    {
        const std::string host = QSysInfo::machineHostName().toStdString();
        EXPECT_EQ(Column("SELECT v.name || ' ' || w.data_sets_added || ' ' || w.collector FROM downloads w JOIN devices v "
                         "ON v.id = w.device_id ORDER BY v.name"),
                  (std::vector<std::string>{"press-1 5 " + host, "press-2 4 " + host}));
    }

    QString Devices() { return WriteFile("devices.conf", AddLogger("press-1", Logger(5, 1)) + AddLogger("press-2", Logger(4, 1))); }
};

// SQLite with no credential, PostgreSQL with its password as the credential.
TEST_P(CollectServiceTest, TheUnitsCommandCollectsWithItsSettingsFile)
{
    const QString devices = Devices();
    const std::optional<QByteArray> password =
        GetParam() == Backend::Postgres ? std::optional<QByteArray>(qgetenv("PGPASSWORD")) : std::nullopt;
    RunService(devices, password);
    ExpectCollected();
}

// A server that lets the service's role in without a password (trust here; peer alike):
// no credential is provided, and none may be asked for.
class TrustingServerServiceTest : public CollectServiceTest {};

TEST_P(TrustingServerServiceTest, TheUnitsCommandNamesNoPasswordFileWithoutACredential)
{
    const QString role = QStringLiteral("kalvex_trusted");
    AdminStatement("ALTER DATABASE " + database + " OWNER TO " + role);
    target = "postgresql://" + role.toStdString() + "@localhost:5432/" + database.toStdString() +
             "?host=" + serverDir.toStdString();
    const Outcome outcome = RunService(Devices(), std::nullopt);
    EXPECT_EQ(outcome.err.find("password file"), std::string::npos) << outcome.err;
    ExpectCollected();
}

INSTANTIATE_TEST_SUITE_P(Backends, CollectTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, CollectServiceTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Server, TrustingServerServiceTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
