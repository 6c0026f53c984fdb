// The program against an archive under faults, over both back ends: a data set dated in the
// future, a server that stops answering or is lost, a stop signal while waiting for it,
// several programs on one fresh archive, one device's failing rows, and reading out.
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <csignal>
#include <functional>
#include <set>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveRecorder.h"
#include "archive/ProgramFixture.h"
#include "platform/runtime/UtcOffset.h"

namespace {

class ArchiveFaultsTest : public ArchiveProgramFixture {
protected:
    // The simulator's data set of that time, as the archive keeps it.
    static DataSetRecord RecordOf(const LoggerSimulator& logger, uint32_t secs)
    {
        const QByteArray packet = logger.dataSetsFor(secs, secs).value(0);
        return DataSetRecord::From(
            ReadLoggerDataSet(reinterpret_cast<const uint8_t*>(packet.constData()), static_cast<size_t>(packet.size())));
    }

    // "ending|received|added" of every download, oldest first.
    std::vector<std::string> Downloads()
    {
        return Column("SELECT ending || '|' || data_sets_received || '|' || data_sets_added FROM downloads ORDER BY id");
    }

    // PostgreSQL: the server process of the program's connection, 0 while there is none.
    int ProgramBackend()
    {
        const auto pids = Column("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                                 "pid <> pg_backend_pid() AND backend_type = 'client backend'");
        return pids.size() == 1 ? std::stoi(pids[0]) : 0;
    }

    // Starts the program, does `act` once `ready` holds, and waits for its end. `actedMs` is
    // how long the program went on after `act`.
    Outcome RunActing(const QStringList& arguments, const std::function<bool()>& ready,
                      const std::function<void(QProcess&)>& act, qint64* actedMs = nullptr)
    {
        QProcess program;
        Start(program, arguments);
        EXPECT_TRUE(WaitUntil([&] { return ready() || program.state() == QProcess::NotRunning; }, 60000));
        QElapsedTimer acted;
        acted.start();
        if (program.state() != QProcess::NotRunning)
            act(program);
        EXPECT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
        if (actedMs)
            *actedMs = acted.elapsed();
        Outcome outcome;
        outcome.exitStatus = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        outcome.out = program.readAllStandardOutput().toStdString();
        outcome.err = program.readAllStandardError().toStdString();
        return outcome;
    }

    // The main thread of `program` sleeps in a system call (SQLite waiting for a lock).
    static bool Sleeping(const QProcess& program)
    {
        QFile call(QStringLiteral("/proc/%1/syscall").arg(program.processId()));
        return call.open(QIODevice::ReadOnly) && call.readAll().startsWith("230 ");  // clock_nanosleep
    }

    // The lines of standard error that the program did not write: a driver's or the server's
    // own, or the second line of a message. Qt's note of a missing runtime folder is the
    // test machine's, not the archive's.
    static std::vector<std::string> ForeignLines(const std::string& err)
    {
        std::vector<std::string> foreign;
        for (const std::string& line : SplitLines(err)) {
            bool own = false;
            for (const char* prefix : {"status: ", "error: ", "warning: ", "summary: ", "kalvex_logger_client: ",
                                       "QStandardPaths: "})
                own = own || line.rfind(prefix, 0) == 0;
            if (!own)
                foreign.push_back(line);
        }
        return foreign;
    }

    // The lines that report an error: during a run, or when the program cannot start one.
    // The fields of "a|b|c".
    static std::vector<std::string> SplitFields(const std::string& row)
    {
        std::vector<std::string> fields;
        for (const QString& field : QString::fromStdString(row).split('|'))
            fields.push_back(field.toStdString());
        return fields;
    }

    static std::vector<std::string> ErrorLines(const std::string& err)
    {
        std::vector<std::string> errors;
        for (const std::string& line : SplitLines(err))
            if (line.rfind("error:", 0) == 0 || line.rfind("kalvex_logger_client:", 0) == 0)
                errors.push_back(line);
        return errors;
    }
};

// A server process stopped with SIGSTOP, let go again (and so ended) when the test ends.
struct StoppedBackend {
    int pid = 0;
    void Stop(int backend)
    {
        // Never 0 or less: kill() would stop this very process group.
        ASSERT_GT(backend, 0) << "no server process of the program";
        pid = backend;
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
    }
    ~StoppedBackend()
    {
        if (pid)
            kill(pid, SIGCONT);
    }
};

TEST_P(ArchiveFaultsTest, SinceArchiveStartsAtTheLatestDataSetUpToNowAndWarnsOfLaterOnes)
{
    const SimulatorOptions options = Logger(4);
    LoggerSimulator& logger = StartSimulator(options);
    // A logger whose clock jumped once sent a data set dated 2106 among those of 2010.
    const DataSetRecord first = RecordOf(logger, options.firstRecordSecs);
    DataSetRecord future = first;
    future.TimeSecs = 4294967280u;  // 2106-02-07T06:28:00Z
    {
        Archive archive(Target());
        const int64_t device = archive.DeviceId("plant-1");
        archive.Store(device, archive.BeginDownload(device, {}), {first, future}, 2);
    }

    const Outcome since = Run(QStringList(Arguments()) << "--headless" << "--since-archive");
    EXPECT_EQ(since.exitStatus, 0) << since.err;
    EXPECT_NE(since.err.find("warning: plant-1: 1 archived data set lies after now (2106-02-07T06:28:00Z); "
                             "--since-archive starts at the latest one up to now (2010-05-01T01:00:00Z).\n"),
              std::string::npos)
        << since.err;
    ASSERT_EQ(logger.sessions().size(), 1);
    EXPECT_EQ(logger.sessions()[0].startSecs, options.firstRecordSecs);
    EXPECT_EQ(logger.sessions()[0].dataSetsSent, 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 5);

    // A start so computed after a stop typed earlier is refused before connecting.
    QStringList before = QStringList(Arguments()) << "--headless" << "--since-archive";
    before[before.indexOf("--stop") + 1] = "1.5.2010 0:30:0";
    const Outcome refused = Run(before);
    EXPECT_EQ(refused.exitStatus, 1) << refused.err;
    const uint32_t latest = options.firstRecordSecs + 3 * options.recordIntervalSecs;
    EXPECT_NE(refused.err.find("error: --since-archive starts at the latest archived data set, " +
                               IsoDateTimeText(latest) + "Z, after the stop 2010-05-01T00:30:00Z"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(logger.sessions().size(), 1) << "a logger was asked";
}

// Every wait on the archive ends past --archive-timeout with a message naming the archive and
// what was waited for, and the download is recorded as timed out where the archive answers.
TEST_P(ArchiveFaultsTest, AStalledArchiveEndsTheRunPastItsTimeout)
{
    SimulatorOptions options = Logger(20, 1);
    options.paceMs = 40;  // data still flows when the server stalls
    StartSimulator(options);
    Archive{Target()};
    const std::string shown = "'" + ShownArchiveTarget(QString::fromStdString(target)).toStdString() + "'";
    const QStringList limited = QStringList(Arguments()) << "--headless" << "--archive-timeout" << "1"
                                                         << "--archive-busy-timeout" << "600000";
    enum class Hold { TablesLocked, DataSetsLocked, ServerStopped };
    const struct {
        const char* name;
        Backend backend;
        Hold hold;
        std::string message;
        std::string download;  // how the download's row begins; none when no logger was asked
    } cases[] = {
        {"a lock on the archive before the start", Backend::Sqlite, Hold::TablesLocked,
         "The archive " + shown + " is locked by another process (waited 1000 ms)", ""},
        {"a lock on the downloads before the start", Backend::Postgres, Hold::TablesLocked,
         "No answer from the archive " + shown + " within 1 s: waited for an answer.", ""},
        // Taken once data sets were committed: a commit of the pipeline goes unanswered.
        {"a lock on the data sets during the download", Backend::Postgres, Hold::DataSetsLocked,
         "error: No answer from the archive " + shown + " within 1 s: waited for the commit of data sets.",
         "archive timed out|20|"},
        // Stopped before the first data sets: the insert is never prepared.
        {"a stopped server process", Backend::Postgres, Hold::ServerStopped,
         "error: No answer from the archive " + shown + " within 1 s: waited for the insert of data sets to be "
         "prepared.",
         "archive timed out|20|0"},
    };
    for (const auto& c : cases) {
        if (c.backend != GetParam())
            continue;
        SCOPED_TRACE(c.name);
        Execute("DELETE FROM downloads");
        StoppedBackend stopped;
        if (c.hold == Hold::TablesLocked) {
            Execute(GetParam() == Backend::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
            if (GetParam() == Backend::Postgres)
                Execute("LOCK TABLE downloads IN ACCESS EXCLUSIVE MODE");
        }
        const size_t sessionsBefore = static_cast<size_t>(simulator->sessions().size());
        const Outcome outcome = RunActing(
            limited,
            [&] {
                if (c.hold == Hold::DataSetsLocked)
                    return Count("SELECT COUNT(*) FROM data_sets") > 0;
                return c.hold != Hold::ServerStopped || Count("SELECT COUNT(*) FROM downloads") == 1;
            },
            [&](QProcess&) {
                if (c.hold == Hold::DataSetsLocked) {
                    Execute("BEGIN");
                    Execute("LOCK TABLE data_sets IN SHARE MODE");
                } else if (c.hold == Hold::ServerStopped) {
                    // The program's connection waits idle for the first data sets.
                    stopped.Stop(ProgramBackend());
                }
            });
        if (c.hold != Hold::ServerStopped)
            Execute("ROLLBACK");
        EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
        const auto errors = ErrorLines(outcome.err);
        ASSERT_EQ(errors.size(), 1u) << outcome.err;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        if (c.download.empty()) {
            EXPECT_EQ(static_cast<size_t>(simulator->sessions().size()), sessionsBefore) << "a logger was asked";
        } else {
            const auto downloads = Downloads();
            ASSERT_EQ(downloads.size(), 1u);
            EXPECT_EQ(downloads[0].substr(0, c.download.size()), c.download) << downloads[0];
        }
    }
}

// SIGTERM ends the run within moments however long the archive would keep it waiting, with
// the log and the CSV whole.
TEST_P(ArchiveFaultsTest, AStopSignalEndsAWaitForTheArchive)
{
    SimulatorOptions options = Logger(20, 1);
    options.paceMs = 20;
    StartSimulator(options);
    Archive{Target()};
    const QString csv = dir.filePath("records.csv");
    const QStringList waiting = QStringList(Arguments()) << "--headless" << "--archive-timeout" << "600"
                                                         << "--archive-busy-timeout" << "600000" << "--csv" << csv;
    StoppedBackend stopped;
    std::function<bool()> ready;
    QProcess* running = nullptr;
    std::string err;
    QElapsedTimer flowing;
    if (GetParam() == Backend::Sqlite) {
        // Held before the start: the program waits for the lock to register its device.
        Execute("BEGIN IMMEDIATE");
        ready = [&] { return running && Sleeping(*running); };
    } else {
        // Stopped before the data sets come: the first of them to be stored waits for it.
        ready = [&] {
            if (!stopped.pid && Count("SELECT COUNT(*) FROM downloads") == 1 && ProgramBackend() > 0)
                stopped.Stop(ProgramBackend());
            if (running)
                err += running->readAllStandardError().toStdString();
            if (!flowing.isValid() && err.find("Reading Logger Datasets") != std::string::npos)
                flowing.start();
            // Two commit intervals: the data sets have gone to the server by then.
            return stopped.pid && flowing.isValid() && flowing.elapsed() > 2 * ArchiveRecorder::CommitIntervalMs;
        };
    }
    qint64 afterSignal = 0;
    QProcess program;
    running = &program;
    Start(program, waiting);
    ASSERT_TRUE(WaitUntil([&] { return ready() || program.state() == QProcess::NotRunning; }, 60000));
    // A program that has ended has no id: kill(0) would end this very process group.
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ASSERT_GT(program.processId(), 0);
    QElapsedTimer signalled;
    signalled.start();
    kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    afterSignal = signalled.elapsed();
    if (GetParam() == Backend::Sqlite)
        Execute("ROLLBACK");

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    err += program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 143) << err;
    EXPECT_TRUE(ErrorLines(err).empty()) << "a stop is no error: " << err;
    // The waits it cut short would have lasted ten minutes.
    EXPECT_LT(afterSignal, 10000);
    const std::string out = program.readAllStandardOutput().toStdString();
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "a partial log line";
    const std::string rows = File(csv);
    EXPECT_TRUE(rows == "<no file>" || (rows.size() >= 2 && rows.substr(rows.size() - 2) == "\r\n"))
        << "a partial CSV row";
}

// A stop while data sets come at full speed records how the download ended, however much the
// server still had to store, and a --devices run tells it as a stop, not as a cut data set.
// Where the download's row is held by another transaction its end cannot be recorded: said.
TEST_P(ArchiveFaultsTest, AStopRecordsTheDownloadsEndAndIsToldAsAStop)
{
    SimulatorOptions options = Logger(400000, 1);  // more than a server stores in the stop's grace
    options.recordIntervalSecs = 1;
    StartSimulator(options);
    Archive{Target()};
    const QString devicesFile = dir.filePath("devices.txt");
    {
        QFile out(devicesFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("plant-1 127.0.0.1 %1\n").arg(simulator->port()).toUtf8());
    }
    enum class Run { Headless, Devices, RowHeld };
    for (const Run run : {Run::Headless, Run::Devices, Run::RowHeld}) {
        if (run == Run::RowHeld && GetParam() != Backend::Postgres)
            continue;
        SCOPED_TRACE(static_cast<int>(run));
        Execute("DELETE FROM data_sets");
        Execute("DELETE FROM downloads");
        const QStringList arguments =
            run == Run::Devices
                ? QStringList{"--devices", devicesFile, "--archive", QString::fromStdString(target), "--start",
                              "1.5.2010 0:0:0", "--stop", "20.5.2010 14:5:9", "--utc-offset", "0"}
                : QStringList(Arguments()) << "--headless" << "--quiet";
        qint64 afterSignal = 0;
        const Outcome outcome = RunActing(
            arguments, [&] { return Count("SELECT COUNT(*) FROM data_sets") > 0; },
            [&](QProcess& program) {
                if (run == Run::RowHeld) {
                    Execute("BEGIN");
                    Execute("SELECT id FROM downloads FOR UPDATE");
                    Pump(300);  // the program's next commit waits for the row
                }
                kill(static_cast<pid_t>(program.processId()), SIGTERM);
            },
            &afterSignal);
        if (run == Run::RowHeld)
            Execute("ROLLBACK");
        EXPECT_EQ(outcome.exitStatus, 143) << outcome.err;
        EXPECT_LT(afterSignal, 10000);
        EXPECT_TRUE(ErrorLines(outcome.err).empty()) << "a stop is no error: " << outcome.err;
        const auto downloads = Downloads();
        ASSERT_EQ(downloads.size(), 1u);
        const std::string notRecorded = "the end of the download was not recorded in the archive";
        if (run == Run::RowHeld) {
            EXPECT_EQ(downloads[0].rfind("incomplete|", 0), 0u) << downloads[0];
            EXPECT_NE(outcome.err.find("warning: " + notRecorded), std::string::npos) << outcome.err;
            continue;
        }
        EXPECT_EQ(outcome.err.find(notRecorded), std::string::npos) << outcome.err;
        const auto fields = SplitFields(downloads[0]);
        ASSERT_EQ(fields.size(), 3u) << downloads[0];
        EXPECT_EQ(fields[0], "no Connection (exit 143)");
        EXPECT_GT(std::stoll(fields[1]), 0);
        EXPECT_GE(std::stoll(fields[1]), std::stoll(fields[2])) << "more stored than received";
        EXPECT_EQ(std::stoll(fields[2]), Count("SELECT COUNT(*) FROM data_sets"));
        if (run == Run::Devices) {
            EXPECT_EQ(outcome.out.rfind("plant-1: stopped by a signal, ", 0), 0u) << outcome.out;
            EXPECT_NE(outcome.out.find(", exit 143\n"), std::string::npos) << outcome.out;
        }
    }
}

// Faults of a server alone: a file has no connection to lose.
class ArchiveServerFaultsTest : public ArchiveFaultsTest {};

// A lost connection is one error line, without the database driver's warnings, and the end
// of the download is recorded on a new one.
TEST_P(ArchiveServerFaultsTest, ALostConnectionIsOneErrorAndTheDownloadIsStillRecorded)
{
    SimulatorOptions options = Logger(20, 1);
    options.paceMs = 40;
    StartSimulator(options);
    Archive{Target()};
    const Outcome outcome = RunActing(
        QStringList(Arguments()) << "--headless",
        [&] { return Count("SELECT COUNT(*) FROM data_sets") > 0; },
        [&](QProcess&) { Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(ProgramBackend())); });
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_EQ(ErrorLines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_EQ(outcome.err.find("QPSQL"), std::string::npos) << outcome.err;
    // Nor the server's notice that the connection given up had ended already.
    EXPECT_EQ(ForeignLines(outcome.err), std::vector<std::string>{}) << outcome.err;
    const auto downloads = Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].substr(0, downloads[0].rfind('|')), "archive write failed|20");
}

// A server's reason may run over several lines (libpq's for a socket without a server does):
// every run without a window prints it as one line, and nothing of the driver's own.
TEST_P(ArchiveServerFaultsTest, AnUnreachableServerIsOneErrorLineInEveryRun)
{
    StartSimulator(Logger(5, 1));
    const QString nowhere = QString::fromStdString(PostgresUrl(database)).replace(serverDir, dir.filePath("none"));
    const QString devices = dir.filePath("devices.txt");
    {
        QFile out(devices);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("plant-1 127.0.0.1 %1\n").arg(QString::fromStdString(form->ed_port->Text())).toUtf8());
    }
    const struct {
        const char* name;
        QStringList arguments;
    } runs[] = {
        {"headless", QStringList(Arguments()) << "--headless"},
        {"devices", {"--devices", devices}},
        {"export", {"--device", "plant-1", "--export", dir.filePath("export.csv")}},
        {"status", {"--status"}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        QStringList arguments = r.arguments;
        const qsizetype archive = arguments.indexOf("--archive");
        if (archive >= 0)
            arguments[archive + 1] = nowhere;
        else
            arguments << "--archive" << nowhere;
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
        const auto errors = ErrorLines(outcome.err);
        ASSERT_EQ(errors.size(), 1u) << outcome.err;
        EXPECT_NE(errors[0].find("Cannot connect to the archive"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("No such file or directory; Is the server running"), std::string::npos) << errors[0];
        EXPECT_EQ(ForeignLines(outcome.err), std::vector<std::string>{}) << outcome.err;
    }
    EXPECT_TRUE(simulator->sessions().isEmpty()) << "a logger was asked";
}

TEST_P(ArchiveFaultsTest, ProgramsStartingTogetherOnAFreshArchiveAllStoreEachDataSetOnce)
{
    StartSimulator(Logger(5, 1));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int i = 0; i < 8; ++i) {
        programs.push_back(std::make_unique<QProcess>());
        Start(*programs.back(), QStringList(Arguments()) << "--headless" << "--quiet");
    }
    for (auto& program : programs) {
        ASSERT_TRUE(WaitUntil([&] { return program->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM downloads"), 8);
    EXPECT_EQ(Count("SELECT SUM(data_sets_added) FROM downloads"), 5);
    EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"),
              std::vector<std::string>{std::to_string(Archive::SchemaVersion)});
}

// Faults of a file alone: a server has no journal to switch.
class ArchiveFileFaultsTest : public ArchiveFaultsTest {};

// Switching a fresh file to WAL while another connection holds its write lock is answered
// busy at once, without SQLite's busy handler: the program waits for the lock all the same.
TEST_P(ArchiveFileFaultsTest, AFreshFileLockedWhileItIsSwitchedToWalIsWaitedFor)
{
    StartSimulator(Logger(5, 1));
    Execute("BEGIN IMMEDIATE");  // the fresh file, still in its rollback journal mode
    QProcess program;
    Start(program, QStringList(Arguments()) << "--headless" << "--quiet");
    // Held for a second, far inside the program's limit of five; a program that gave up
    // at the first busy answer has ended by then.
    WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 1000);
    Execute("ROLLBACK");
    ASSERT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 5);
    EXPECT_EQ(Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

// Another program's SQLite database is told apart before anything is written to it: refused,
// and every byte of it left as it was (no switch to WAL, no tables of ours).
TEST_P(ArchiveFileFaultsTest, AnotherProgramsDatabaseIsRefusedAndLeftAsItWas)
{
    StartSimulator(Logger(5, 1));
    const struct {
        const char* name;
        std::vector<QString> statements;
        std::string message;
    } cases[] = {
        {"tables of its own",
         {"CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)", "INSERT INTO customers VALUES (1, 'Ada')"},
         "is not an archive of this program: it holds other tables."},
        {"a view alone", {"CREATE VIEW answer AS SELECT 42"}, "is not an archive of this program: it holds another"},
        {"its program's mark alone", {"PRAGMA application_id = 1598903374"},
         "is not an archive of this program: it holds another"},
        {"its version alone", {"PRAGMA user_version = 3"}, "is not an archive of this program: it holds another"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("customers%1.db").arg(++number));
        UseFile(path);
        for (const QString& statement : c.statements)
            Execute(statement);
        CloseInspect();
        const std::string before = File(path);
        ASSERT_GT(before.size(), 100u);

        const Outcome outcome = Run(QStringList(Arguments()) << "--headless");
        EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("kalvex_logger_client: '" + path.toStdString() + "' " + c.message),
                  std::string::npos)
            << outcome.err;
        EXPECT_TRUE(File(path) == before) << "the file changed";
        EXPECT_FALSE(QFile::exists(path + "-wal") || QFile::exists(path + "-journal")) << "the file was written";
        EXPECT_EQ(Column("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
        EXPECT_TRUE(simulator->sessions().isEmpty()) << "a logger was asked";
    }
}

// With --devices, the rows of one device that the archive refuses fail that device alone,
// each error line names it, and its download still counts every data set received.
TEST_P(ArchiveFaultsTest, OneDevicesArchiveFailureIsItsOwn)
{
    SimulatorOptions options = Logger(5, 1);
    options.paceMs = 30;  // both run while the other fails
    std::vector<std::unique_ptr<LoggerSimulator>> loggers;
    QString devices;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    for (const char* name : {"alpha", "beta"}) {
        loggers.push_back(std::make_unique<LoggerSimulator>(options));
        ASSERT_TRUE(loggers.back()->start());
        devices += QStringLiteral("%1 127.0.0.1 %2\n").arg(name).arg(loggers.back()->port());
    }
    const QString file = dir.filePath("devices.txt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(devices.toUtf8());
    }
    Archive{Target()};
    if (GetParam() == Backend::Sqlite) {
        Execute("CREATE TRIGGER refuse_beta BEFORE INSERT ON data_sets WHEN NEW.device_id = "
                "(SELECT id FROM devices WHERE name = 'beta') BEGIN SELECT RAISE(ABORT, 'refused for beta'); END");
    } else {
        Execute("CREATE FUNCTION refuse_beta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF NEW.device_id = (SELECT id FROM devices WHERE name = 'beta') THEN "
                "RAISE EXCEPTION 'refused for beta'; END IF; RETURN NEW; END $$");
        Execute("CREATE TRIGGER refuse_beta BEFORE INSERT ON data_sets FOR EACH ROW EXECUTE FUNCTION refuse_beta()");
    }

    const Outcome outcome = Run({"--devices", file, "--jobs", "2", "--archive", QString::fromStdString(target),
                                 "--start", "1.5.2010 0:0:0", "--stop", "20.5.2010 14:5:9", "--utc-offset", "0"});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    const auto lines = SplitLines(outcome.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{"alpha: no Connection, 5 data sets, 5 new, 1 try, exit 0",
                                     "beta: no Connection, 5 data sets, 0 new, 1 try, exit 1"}))
        << outcome.out << outcome.err;
    const auto errors = ErrorLines(outcome.err);
    ASSERT_EQ(errors.size(), 1u) << outcome.err;
    EXPECT_EQ(errors[0].rfind("error: beta: Cannot write to the archive", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("refused for beta"), std::string::npos) << errors[0];
    EXPECT_EQ(Column("SELECT v.name || '|' || w.ending || '|' || w.data_sets_received || '|' || w.data_sets_added "
                     "FROM downloads w JOIN devices v ON v.id = w.device_id ORDER BY v.name"),
              (std::vector<std::string>{"alpha|no Connection (exit 0)|5|5", "beta|archive write failed|5|0"}));
}

// A value changed by hand beyond what its field holds is refused where it is read, naming
// the device, the data set's time and the column, never cut to another value.
TEST_P(ArchiveFaultsTest, TamperedValuesAreRefusedNamingDeviceTimeAndColumn)
{
    DataSetRecord record;
    record.TimeSecs = May2010 + 3600;
    DataSetRecord later = record;
    later.TimeSecs += 60;
    {
        Archive archive(Target());
        const int64_t device = archive.DeviceId("plant-1");
        archive.Store(device, archive.BeginDownload(device, {}), {record, later}, 2);
    }
    const std::string at = "The archive '" + ShownArchiveTarget(QString::fromStdString(target)).toStdString() +
                           "' holds a damaged data set of 'plant-1' at 2010-05-01T01:01:00Z: ";
    const struct {
        const char* name;
        std::optional<Backend> backend;  // none: both
        QString set;
        std::string problem;
    } cases[] = {
        {"outputs past 16 bits", std::nullopt, "outputs = 70000", "outputs is 70000, not 0 to 65535"},
        {"alarms past 32 bits", std::nullopt, "alarms = 5000000000", "alarms is 5000000000, not 0 to 4294967295"},
        {"a negative counter", std::nullopt, "counter_value2 = -1", "counter_value2 is -1, not 0 to 4294967295"},
        {"text in a counter", Backend::Sqlite, "counter_value0 = 'abc'", "counter_value0 is 'abc', not a whole number"},
        {"a fraction in an error counter", Backend::Sqlite, "error_counter1 = 1.5",
         "error_counter1 is 1.5, not a whole number"},
        {"a line break in the text", Backend::Sqlite, "inputs = 'x' || char(10) || 'y'",
         "inputs is 'x y', not a whole number"},
    };
    const QString csv = dir.filePath("export.csv");
    for (const auto& c : cases) {
        if (c.backend && *c.backend != GetParam())
            continue;
        SCOPED_TRACE(c.name);
        Execute("UPDATE data_sets SET " + c.set + " WHERE time_secs = " + QString::number(later.TimeSecs));
        CloseInspect();  // SQLite: nothing held open while the program reads
        // --export, to a file and to standard output.
        for (const QString& to : {csv, QStringLiteral("-")}) {
            const Outcome exported =
                Run({"--archive", QString::fromStdString(target), "--device", "plant-1", "--export", to});
            EXPECT_EQ(exported.exitStatus, 1) << exported.err;
            EXPECT_EQ(ErrorLines(exported.err), std::vector<std::string>{"error: " + at + c.problem + "."})
                << exported.err;
            EXPECT_FALSE(QFile::exists(csv)) << "a file was written";
        }
        // The data window reads through the same reader.
        try {
            ArchiveOpening reading;
            reading.readOnly = true;
            Archive archive(Target(), reading);
            DataSetTable table;
            ArchiveReader(archive).Read(*archive.FindDevice("plant-1"), {}, table);
            ADD_FAILURE() << "read " << table.Size() << " data sets";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.what(), at + c.problem + ".");
        }
        Execute("DELETE FROM data_sets WHERE time_secs = " + QString::number(later.TimeSecs));
        {
            Archive archive(Target());
            const int64_t device = archive.DeviceId("plant-1");
            archive.Store(device, archive.BeginDownload(device, {}), {later}, 1);
        }
    }
}

// Reading out opens the archive read-only: an older one stays as it is, and none is made.
TEST_P(ArchiveFaultsTest, ReadingOutChangesNothingAndMakesNoArchive)
{
    const QString csv = dir.filePath("export.csv");
    const QStringList exportArguments{"--archive", QString::fromStdString(target), "--device", "plant-1", "--export",
                                      csv};
    // Nothing there yet: not made empty, and no file written.
    const Outcome missing = Run(exportArguments);
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("There is no archive at '"), std::string::npos) << missing.err;
    EXPECT_FALSE(QFile::exists(csv));
    if (GetParam() == Backend::Sqlite)
        EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
    else
        EXPECT_EQ(Count("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"), 0);

    DataSetRecord record;
    record.TimeSecs = May2010 + 60;
    {
        OldArchive old = Old(1);
        const int64_t device = old.AddDevice("plant-1");
        old.AddDataSets(device, old.AddDownload(device), {record});
    }
    QByteArray before;
    if (GetParam() == Backend::Sqlite) {
        Execute("PRAGMA journal_mode=DELETE");
        CloseInspect();
        QFile file(QString::fromStdString(target));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    const Outcome exported = Run(exportArguments);
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    EXPECT_EQ(SplitLines(File(csv)).size(), 2u);
    if (GetParam() == Backend::Sqlite) {
        QFile file(QString::fromStdString(target));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before) << "the file changed";
        EXPECT_EQ(Column("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    }
    EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"), std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveFaultsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Server, ArchiveServerFaultsTest, ::testing::Values(Backend::Postgres), BackendName);
INSTANTIATE_TEST_SUITE_P(File, ArchiveFileFaultsTest, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
