// The built program with --archive, run as its own process against logger simulators in
// this process on 127.0.0.1, over both back ends: --since-archive, --export, --devices, a
// killed program, and the inputs it refuses before connecting to any logger.
#include <QFile>
#include <QImage>
#include <QProcess>

#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

#include "archive/LevelCheck.h"
#include "archive/ProgramFixture.h"

namespace {

class ArchiveProgramTest : public ArchiveProgramFixture {};

TEST_P(ArchiveProgramTest, SinceArchiveAsksOnlyForWhatIsNewAndExportReadsItBack)
{
    const SimulatorOptions options = Logger(6);
    LoggerSimulator& logger = StartSimulator(options);
    const uint32_t third = options.firstRecordSecs + 2 * options.recordIntervalSecs;

    QStringList first = Arguments() << "--headless";
    first[first.indexOf("--stop") + 1] = Text(third);
    const Outcome initial = Run(first);
    ASSERT_EQ(initial.exitStatus, 0) << initial.err;
    const Outcome since = Run(QStringList(Arguments()) << "--headless" << "--since-archive");
    ASSERT_EQ(since.exitStatus, 0) << since.err;

    // The second download starts at the second of the latest archived data set.
    ASSERT_EQ(logger.sessions().size(), 2);
    EXPECT_EQ(logger.sessions()[1].startSecs, third);
    EXPECT_EQ(logger.sessions()[1].dataSetsSent, 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 6);
    EXPECT_EQ(Column("SELECT data_sets_received || '/' || data_sets_added || ' ' || ending || ' ' || ended_by FROM "
                     "downloads ORDER BY id"),
              (std::vector<std::string>{"3/3 no Connection (exit 0) logger", "4/3 no Connection (exit 0) logger"}));

    // Read out without a logger: each data set as the download that first brought it.
    std::vector<std::string> archived = RowsSent(logger, 0);
    for (const auto& row : RowsSent(logger, 1, 1))
        archived.push_back(row);
    const QString csv = dir.filePath("export.csv");
    logger.stop();
    Outcome exported = Run({"--archive", QString::fromStdString(target), "--device", "plant-1", "--export", csv});
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    EXPECT_EQ(File(csv), Csv(archived));

    // Within --start and --stop: the second to the fourth.
    const uint32_t second = options.firstRecordSecs + options.recordIntervalSecs;
    const QString chart = dir.filePath("selection.png");
    exported = Run({"--archive", QString::fromStdString(target), "--device", "plant-1", "--export", csv, "--start",
                    Text(second), "--stop", Text(second + 2 * options.recordIntervalSecs), "--utc-offset", "0",
                    "--chart", chart, "--chart-size", "320x200"});
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    EXPECT_EQ(File(csv), Csv({archived.begin() + 1, archived.begin() + 4}));
    // The chart of the same selection, as the headless --chart writes it.
    const QImage image(chart);
    // As wide as asked, taller where the lanes need it.
    EXPECT_EQ(image.width(), 320);
    EXPECT_GE(image.height(), 200);
    EXPECT_EQ(logger.sessions().size(), 2) << "reading out connects to no logger";
}

// A device with nothing archived has no latest data set to start after: the range's own start
// stands (day 1 of this month by default), and the run says so on standard error and in its
// summary, headless and with --devices, where a plant's first collection would otherwise
// store less than it meant to without a word.
TEST_P(ArchiveProgramTest, SinceArchiveSaysWhereADeviceWithNothingArchivedStarts)
{
    StartSimulator(Logger(3));
    const std::string start = "the range's start 2010-05-01T00:00:00Z";
    const QStringList since = QStringList(Arguments()) << "--headless" << "--since-archive";
    const Outcome first = Run(since);
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_NE(first.err.find("warning: plant-1: nothing archived yet; --since-archive starts at " + start + ".\n"),
              std::string::npos)
        << first.err;
    const auto summary = SplitLines(first.err).back();
    EXPECT_NE(summary.find("; nothing archived before, asked from " + start + "; ended: "), std::string::npos)
        << summary;
    // From then on it starts after its latest data set, which needs no word.
    const Outcome second = Run(since);
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(second.err.find("nothing archived"), std::string::npos) << second.err;

    const QString file = dir.filePath("devices.txt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const char* name : {"plant-1", "plant-2"})
            out.write(QStringLiteral("%1 127.0.0.1 %2\n").arg(name, QString::fromStdString(form->ed_port->Text())).toUtf8());
    }
    const Outcome devices = Run({"--devices", file, "--jobs", "1", "--since-archive", "--archive",
                                 QString::fromStdString(target), "--start", "1.5.2010 0:0:0", "--stop",
                                 "20.5.2010 14:5:9", "--utc-offset", "0"});
    EXPECT_EQ(devices.exitStatus, 0) << devices.err;
    const auto lines = SplitLines(devices.out);
    ASSERT_EQ(lines.size(), 2u) << devices.out;
    EXPECT_EQ(lines[0].find("nothing archived"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "plant-2: no Connection, 3 data sets, 3 new, 1 try, exit 0; nothing archived before, asked "
                        "from " + start);
    EXPECT_EQ(devices.err.find("warning: plant-1"), std::string::npos) << devices.err;
    EXPECT_NE(devices.err.find("warning: plant-2: nothing archived yet; --since-archive starts at " + start + ".\n"),
              std::string::npos)
        << devices.err;
}

TEST_P(ArchiveProgramTest, DevicesDownloadFromEveryLoggerAtOnceAndARefusalOrACutFailsTheRun)
{
    SimulatorOptions paced = Logger(5, 1);
    paced.paceMs = 30;  // long enough for the downloads to overlap
    SimulatorOptions denied = Logger(5, 1);
    denied.accessDenied = true;
    SimulatorOptions cut = Logger(5, 0);
    cut.resetAfterBytes = 20 + 72 * 3 + 44;  // ready check, three data sets, part of the fourth
    std::vector<std::unique_ptr<LoggerSimulator>> loggers;
    std::vector<std::string> events;
    QString devices = "# name address port\n";
    const std::pair<const char*, SimulatorOptions> setups[] = {
        {"alpha", paced}, {"beta", paced}, {"gamma", denied}, {"delta", cut}};
    for (const auto& [name, options] : setups) {
        SimulatorOptions local = options;
        local.port = 0;
        loggers.push_back(std::make_unique<LoggerSimulator>(local));
        ASSERT_TRUE(loggers.back()->start());
        const std::string device = name;
        QObject::connect(loggers.back().get(), &LoggerSimulator::sessionStarted, [&events, device] { events.push_back("start " + device); });
        QObject::connect(loggers.back().get(), &LoggerSimulator::sessionFinished, [&events, device] { events.push_back("end " + device); });
        devices += QStringLiteral("%1 127.0.0.1 %2\n").arg(name).arg(loggers.back()->port());
    }
    const QString file = dir.filePath("devices.txt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(devices.toUtf8());
    }

    // No retries: each device's one try (CollectTest tries them again).
    const Outcome outcome = Run({"--devices", file, "--jobs", "2", "--retries", "0", "--archive",
                                 QString::fromStdString(target), "--start", "1.5.2010 0:0:0", "--stop",
                                 "20.5.2010 14:5:9", "--utc-offset", "0"});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    const auto lines = SplitLines(outcome.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{"alpha: no Connection, 5 data sets, 5 new, 1 try, exit 0",
                                     "beta: no Connection, 5 data sets, 5 new, 1 try, exit 0",
                                     "gamma: no Connection, 0 data sets, 0 new, 1 try, exit 2",
                                     "delta: no Connection, 3 data sets, 3 new, 1 try, exit 1"}))
        << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find("error: delta: connection ended inside a data set: 44 of 72 bytes\n"), std::string::npos)
        << outcome.err;
    // Two at once, the third when one has ended.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].substr(0, 5), "start");
    EXPECT_EQ(events[1].substr(0, 5), "start");
    EXPECT_EQ(events[2].substr(0, 3), "end");
    EXPECT_EQ(Column("SELECT v.name || ' ' || COUNT(d.device_id) FROM devices v LEFT JOIN data_sets d "
                     "ON d.device_id = v.id GROUP BY v.name ORDER BY v.name"),
              (std::vector<std::string>{"alpha 5", "beta 5", "delta 3", "gamma 0"}));
    for (const auto& logger : loggers)
        EXPECT_TRUE(logger->problems().isEmpty()) << logger->problems().join("; ").toStdString();
}

TEST_P(ArchiveProgramTest, AKilledProgramLeavesEveryCommittedDataSetAndAConsistentArchive)
{
    SimulatorOptions options = Logger(3000, 1);
    options.recordIntervalSecs = 1;
    options.paceMs = 2;
    StartSimulator(options);
    Archive{Target()};  // the tables, for watching them fill
    QProcess program;
    Start(program, QStringList(Arguments()) << "--headless");
    ASSERT_TRUE(WaitUntil([&] { return Count("SELECT COUNT(*) FROM data_sets") > 0; }, 30000)) << "nothing committed";
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));

    // What the killed download committed is there, with its download's row counting it.
    const int64_t stored = Count("SELECT COUNT(*) FROM data_sets");
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 3000);
    EXPECT_EQ(Column("SELECT ending || ' ' || data_sets_added FROM downloads"),
              std::vector<std::string>{"incomplete " + std::to_string(stored)});
    Archive again(Target());
    EXPECT_EQ(again.LastRecordSecs(*again.FindDevice("plant-1")), options.firstRecordSecs + stored - 1);
    // The levels were committed with the data sets they summarise, never apart from them.
    LevelCheck::ExpectLevelsMatchRows(Inspect());
    EXPECT_EQ(Count("SELECT SUM(data_sets) FROM data_levels WHERE span_secs = 60"), stored);
}

// Every refused input ends the program with a clear message before any connection to the
// logger: status 64 for a usage error, 1 for an archive that cannot be used.
TEST_P(ArchiveProgramTest, BadInputIsRefusedBeforeAnyConnection)
{
    StartSimulator(Logger(3));
    const bool root = geteuid() == 0;
    const QString folder = dir.filePath("readonly");
    QDir().mkpath(folder);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    const QString foreign = dir.filePath("notes.txt");
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("These are not the records you are looking for.\n");
    }
    const std::string wrongPassword = "wrong-secret-4711";

    enum class Setup { None, Newer, Locked, ReadOnly, FullDisk, WrongPassword };
    const struct {
        const char* name;
        std::optional<Backend> backend;  // none: both
        Setup setup;
        QStringList arguments;  // replace --archive's target when it has one
        std::string message;
        int exitStatus = 1;
    } cases[] = {
        {"newer archive", std::nullopt, Setup::Newer, {}, "newer than this program's"},
        {"foreign file", Backend::Sqlite, Setup::None, {"--archive", foreign}, "is not an archive of this program"},
        {"locked", Backend::Sqlite, Setup::Locked, {"--archive-busy-timeout", "100"}, "is locked by another process"},
        {"read-only", Backend::Sqlite, Setup::ReadOnly, {"--archive", folder + "/archive.db"},
         "Cannot open the archive"},
        {"full disk", Backend::Sqlite, Setup::FullDisk, {}, "Cannot write to the archive"},
        {"unreachable", Backend::Postgres, Setup::None,
         {"--archive", QString::fromStdString(PostgresUrl(database)).replace(serverDir, dir.filePath("none"))},
         "Cannot connect to the archive"},
        {"failed login", Backend::Postgres, Setup::WrongPassword, {}, "password authentication failed"},
        {"password in the URL", Backend::Postgres, Setup::None,
         {"--archive", QString::fromStdString("postgresql://postgres:" + wrongPassword + "@localhost/x")},
         "the URL carries a password"},
        {"since-archive in the window", std::nullopt, Setup::None, {"--since-archive"}, "--since-archive needs --headless", 64},
        {"no jobs", std::nullopt, Setup::None, {"--devices", foreign, "--jobs", "0"}, "is not a positive number", 64},
    };
    int number = 0;
    for (const auto& c : cases) {
        if (c.backend && *c.backend != GetParam())
            continue;
        SCOPED_TRACE(c.name);
        if (GetParam() == Backend::Sqlite)
            UseFile(dir.filePath(QStringLiteral("case%1.db").arg(++number)));
        QStringList arguments = Arguments();
        for (qsizetype i = 0; i < c.arguments.size(); ++i) {
            const qsizetype at = arguments.indexOf(c.arguments[i]);
            if (at >= 0 && i + 1 < c.arguments.size() && !c.arguments[i + 1].startsWith("--"))
                arguments[at + 1] = c.arguments[++i];
            else
                arguments << c.arguments[i];
        }
        if (!arguments.contains("--since-archive"))
            arguments << "--headless";
        if (arguments.contains("--devices")) {
            for (const char* fieldOption : {"--address", "--port", "--device"})
                arguments.remove(arguments.indexOf(fieldOption), 2);
        }

        QProcess program;
        std::optional<Archive> held;
        std::optional<QSqlQuery> lock;
        switch (c.setup) {
        case Setup::Newer:
            held.emplace(Target());
            held.reset();
            Execute("UPDATE archive_meta SET value = '99' WHERE name = 'schema_version'");
            break;
        case Setup::Locked:
            held.emplace(Target());
            lock.emplace(Inspect());
            ASSERT_TRUE(lock->exec("BEGIN IMMEDIATE")) << lock->lastError().text().toStdString();
            break;
        case Setup::ReadOnly:
            // The superuser writes anywhere: the program runs as nobody.
            if (root)
                program.setChildProcessModifier([] {
                    if (setgid(65534) != 0 || setuid(65534) != 0)
                        _exit(99);
                });
            break;
        case Setup::FullDisk:
            program.setChildProcessModifier([] {
                const rlimit limit{4096, 4096};
                setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, SIG_IGN);
            });
            break;
        case Setup::WrongPassword: {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("PGPASSWORD", QString::fromStdString(wrongPassword));
            program.setProcessEnvironment(environment);
            break;
        }
        case Setup::None:
            break;
        }
        const Outcome outcome = Run(arguments, &program);
        if (lock)
            lock->exec("ROLLBACK");
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find(wrongPassword), std::string::npos) << "a password was printed";
        EXPECT_TRUE(simulator->sessions().isEmpty()) << "a logger was asked";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveProgramTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
