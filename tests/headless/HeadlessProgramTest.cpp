// The built program in headless mode, run as its own process against a logger simulator
// in this process on 127.0.0.1: its output, its CSV file and its exit status.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include <unistd.h>

#include "download/DataSetCsv.h"
#include "protocol/LoggerTime.h"
#include "support/FileText.h"
#include "support/FormFixture.h"

namespace {

// Each test starts the built client as a child process and serves it from a simulator that lives
// in this process, so the event loop here has to run while the child downloads. The form holds the
// request's fields and, in the first test, makes the same download for comparison. What the CSV
// should hold is worked out from the simulator's own data sets.
class HeadlessProgramTest : public FormFixture {
protected:
    struct Outcome {
        // Stays -1 when the program crashed or was killed, a value no normal exit gives, so a
        // crash cannot pass for an expected status.
        int exitStatus = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override
    {
        // This override replaces the fixture's SetUp, so it is called here first; the tests use
        // the form and simulator it provides.
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        csvPath = dir.filePath("records.csv");
    }

    // The same range and offset as the window's fields, as the user would type them.
    QStringList FieldArguments() const
    {
        const TForm1& f = *form;
        return {"--address", "127.0.0.1", "--port", QString::fromStdString(f.ed_port->Text()), "--start",
                QString::fromStdString(JoinDateTimeText(f.ed_day0->Text(), f.ed_month0->Text(), f.ed_year0->Text(),
                                                        f.ed_hour0->Text(), f.ed_minute0->Text(),
                                                        f.ed_second0->Text())),
                "--stop",
                QString::fromStdString(JoinDateTimeText(f.ed_day1->Text(), f.ed_month1->Text(), f.ed_year1->Text(),
                                                        f.ed_hour1->Text(), f.ed_minute1->Text(),
                                                        f.ed_second1->Text())),
                "--utc-offset", QString::fromStdString(f.ed_utcoffset->Text())};
    }

    // The assertion needs a function returning void and leaves Start alone when it fails: the
    // caller goes on with a program that is not running.
    void Start(QProcess& program, const QStringList& arguments)
    {
        program.setProgram(QStringLiteral(KALVEX_CLIENT_PROGRAM));
        program.setArguments(arguments);
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // Runs the program while this process's event loop serves the simulator.
    Outcome RunProgram(const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        Start(program, arguments);
        // Waiting with waitForFinished would block the event loop, and the simulator could then
        // not answer the program's requests.
        EXPECT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
        Outcome outcome;
        outcome.exitStatus = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        outcome.out = program.readAllStandardOutput().toStdString();
        outcome.err = program.readAllStandardError().toStdString();
        return outcome;
    }

    std::string Csv() const
    {
        QFile file(csvPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<no file>";
    }

    // The rows of the data sets the simulator sends for its first session's request,
    // shown with `utcOffset`.
    std::vector<std::string> RowsSent(int32_t utcOffset) const
    {
        // The range comes from the first session, so this works only after a run has connected,
        // and in a test with several runs it gives the rows of the first one. No session yields no
        // rows, which a check on the row count catches.
        std::vector<std::string> rows;
        const auto sessions = simulator->sessions();
        if (sessions.isEmpty())
            return rows;
        for (const QByteArray& bytes : simulator->dataSetsFor(sessions[0].startSecs, sessions[0].stopSecs)) {
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
            rows.push_back(DataSetCsvRow(ReadLoggerDataSet(data, static_cast<size_t>(bytes.size())), utcOffset));
        }
        return rows;
    }

    static std::string Joined(const std::vector<std::string>& rows, size_t count)
    {
        // The header always comes first, so a count of 0 is a file with the header alone; a count
        // beyond the rows gives all of them.
        std::string text = DataSetCsvHeader();
        for (size_t i = 0; i < count && i < rows.size(); ++i)
            text += rows[i];
        return text;
    }

    QTemporaryDir dir;
    QString csvPath;
};

TEST_F(HeadlessProgramTest, StandardOutputIsTheLogTheWindowShowsAndTheCsvHoldsEveryDataSet)
{
    // Set before FieldArguments reads the form, so that the program and the window's own download
    // below ask with the same offset.
    form->ed_utcoffset->SetText("2");  // local time two hours ahead of the logger's UTC
    StartSimulator(Logger(4, 2));

    const Outcome outcome = RunProgram(FieldArguments() << "--headless" << "--csv" << csvPath);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::vector<std::string> rows = RowsSent(2);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Csv(), Joined(rows, rows.size()));
    EXPECT_NE(outcome.err.find("status: Connected\n"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("status: no Connection\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\r'), std::string::npos) << "a progress bar into a pipe";

    // The window, for the same logger and fields.
    Download();
    // The two outputs are compared whole, so the program's log must match the window's in each
    // line and line end. Both runs are sessions of one simulator, hence two sessions.
    EXPECT_EQ(outcome.out, form->mm_receive->Text());
    EXPECT_EQ(simulator->sessions().size(), 2);
    EXPECT_TRUE(simulator->problems().isEmpty()) << simulator->problems().join("; ").toStdString();
}

TEST_F(HeadlessProgramTest, ACsvFileOnAFullDiskFailsTheRunOnce)
{
    StartSimulator(Logger(4, 0));
    // Opening /dev/full succeeds and writes to it fail with no space left, so the failure comes
    // while data is arriving, not at the start.
    const Outcome outcome = RunProgram(FieldArguments() << "--headless" << "--csv" << "/dev/full");
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    const std::string error = "error: Cannot write the CSV file '/dev/full': No space left on device.\n";
    // A second search from just past the first hit shows that the error is told once, not again
    // for each data set that follows.
    const size_t at = outcome.err.find(error);
    ASSERT_NE(at, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(error, at + 1), std::string::npos) << outcome.err;
    // The log still shows every data set that came.
    size_t shown = 0;
    for (size_t i = outcome.out.find("-> receive LoggerDataSet\n"); i != std::string::npos;
         i = outcome.out.find("-> receive LoggerDataSet\n", i + 1))
        ++shown;
    EXPECT_EQ(shown, 4u) << outcome.out;
}

TEST_F(HeadlessProgramTest, ChartFilesOfTheWholeDownloadOpenAsTheirType)
{
    StartSimulator(Logger(50, 0));
    const QString png = dir.filePath("chart.png");
    Outcome outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << png << "--chart-size" << "640x400");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    QImage image;
    ASSERT_TRUE(image.load(png, "PNG"));
    // As wide as asked, and taller where the lanes need it.
    EXPECT_EQ(image.width(), 640);
    EXPECT_GE(image.height(), 400);

    const QString pdf = dir.filePath("chart.pdf");
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << pdf);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");

    // The bits that never changed are folded away unless --chart-all-bits asks for every lane:
    // the lanes' names are the SVG's texts.
    const auto laneNames = [](const QString& svg) {
        std::set<std::string> names;
        // Matching between > and < takes the names from element text, not from attributes; the
        // group holds the name without the brackets, such as Inputs.3.
        static const std::regex lane(">((Outputs|Inputs|Alarms)\\.[0-9]+)<");
        const std::string text = ReadFileText(svg);
        for (auto match = std::sregex_iterator(text.begin(), text.end(), lane); match != std::sregex_iterator(); ++match)
            names.insert((*match)[1]);
        return names;
    };
    const QString folded = dir.filePath("folded.svg"), all = dir.filePath("all.svg");
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << folded);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << all << "--chart-all-bits");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::set<std::string> foldedLanes = laneNames(folded), allLanes = laneNames(all);
    // 64 lanes are 16 outputs, 16 inputs and 32 alarms, one for each bit of a data set.
    EXPECT_EQ(allLanes.size(), 64u);
    EXPECT_FALSE(foldedLanes.empty());
    EXPECT_LT(foldedLanes.size(), allLanes.size());
    // std::includes needs both ranges sorted, which std::set gives. With the smaller size checked
    // above, the folded chart's lanes are a true subset.
    EXPECT_TRUE(std::includes(allLanes.begin(), allLanes.end(), foldedLanes.begin(), foldedLanes.end()));

    // A chart that cannot be written fails the run with its cause; a wrong type is refused
    // before any connection.
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << dir.filePath("missing/chart.svg"));
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("error: Cannot save '"), std::string::npos) << outcome.err;
    // The count is taken before the run with the refused type, since runs above have already
    // connected; an unchanged count shows this one did not.
    const int sessions = simulator->sessions().size();
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << dir.filePath("chart.bmp"));
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.err.find("--chart"), std::string::npos) << outcome.err;
    EXPECT_EQ(simulator->sessions().size(), sessions);
}

TEST_F(HeadlessProgramTest, ExitStatusTellsDataAccessDeniedAndRefused)
{
    SimulatorOptions denied = Logger();
    denied.accessDenied = true;
    const quint16 refusing = RefusingPort();

    // A denied logger and a finished download end with the same status text, so only the exit
    // status, 2 against 0, tells them apart.
    const struct {
        const char* name;
        std::optional<SimulatorOptions> logger;  // none: nothing listens
        int exitStatus;
        const char* lastStatus;
    } cases[] = {
        {"data", Logger(2, 1), 0, "status: no Connection"},
        {"access denied", denied, 2, "status: no Connection"},
        {"refused", std::nullopt, 1, "status: Error (Connection refused)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulatorOrRefuse(c.logger, refusing);
        const Outcome outcome = RunProgram(FieldArguments() << "--headless");
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.err;
        // The last status line is cut at its line end, so a summary or error that follows it does
        // not enter the comparison.
        const size_t last = outcome.err.rfind("status: ");
        const std::string lastLine = last == std::string::npos ? "" : outcome.err.substr(last);
        EXPECT_EQ(lastLine.substr(0, lastLine.find('\n')), c.lastStatus) << outcome.err;
    }
}

TEST_F(HeadlessProgramTest, CommandLineCasesWithAndWithoutADisplay)
{
    // Anything that connects to this port is a failure: refused fields must send nothing.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(listener.serverPort());
    // Cut to 16 bits, this would be the listener's port.
    const QString wrappedPort = QString::number(listener.serverPort() + 65536);
    const QString missingFolder = dir.filePath("missing-folder/records.csv");
    const char* client = KALVEX_CLIENT_PROGRAM;
    const char* simulatorProgram = KALVEX_SIMULATOR_PROGRAM;

    // outStart and errStart are prefixes, and an empty one matches whatever is written. Status 64
    // is for arguments refused as usage errors, 1 for fields that fail in the conversion or a file
    // that cannot be created. A stop given as a date alone means the end of that day, which is why
    // the start of 2 May is after a stop of 1 May 23:59:59.
    const struct {
        const char* program;
        QStringList arguments;
        int exitStatus;
        const char* outStart;  // standard output starts with it
        const char* errStart;  // standard error starts with it
    } cases[] = {
        {client, {"--help"}, 0, "Usage: kalvex_logger_client [options]", ""},
        {client, {"--version"}, 0, "kalvex_logger_client " KALVEX_VERSION "\n", ""},
        {simulatorProgram, {"--version"}, 0, "kalvex_logger_sim " KALVEX_VERSION "\n", ""},
        // Usage errors: exit 64, before any display is needed.
        {client, {"--bogus"}, 64, "", "kalvex_logger_client: Unknown option 'bogus'."},
        {client, {"--port"}, 64, "", "kalvex_logger_client: Missing value after '--port'."},
        {client, {"extra"}, 64, "", "kalvex_logger_client: Unexpected argument 'extra'."},
        {client, {"--start", "1.5.20100"}, 64, "", "kalvex_logger_client: --start '1.5.20100' is not of the form"},
        {simulatorProgram, {"--help"}, 0, "Usage: kalvex_logger_sim [options]\n", ""},
        // Values that would reach another host or port, or ask for nothing: before any connection.
        {client, {"--headless", "--address", "127.0.0.1", "--port", wrappedPort}, 64, "",
         "kalvex_logger_client: --port "},
        {client, {"--headless", "--address", "127.0.0.1", "--port", "49x"}, 64, "",
         "kalvex_logger_client: --port 49x: not a TCP port (1-65535)\nTry --help.\n"},
        {client, {"--headless", "--address", "127.0.0.001", "--port", port}, 64, "",
         "kalvex_logger_client: --address 127.0.0.001: not a plain dotted-decimal IPv4 address: a part with a "
         "leading zero (001)"},
        {client, {"--headless", "--address", "foo", "--port", port}, 64, "",
         "kalvex_logger_client: --address foo: not a plain dotted-decimal IPv4 address"},
        {client, {"--headless", "--address", "127.0.0.1", "--port", port, "--start", "2.5.2010 0:0:0", "--stop",
                  "2010-05-01"},
         64, "", "kalvex_logger_client: the start (2.5.2010 0:0:0) is after the stop (1.5.2010 23:59:59)"},
        {client, {"--headless", "--address", "127.0.0.1", "--port", port, "--utc-offset", "5.5"}, 64, "",
         "kalvex_logger_client: --utc-offset 5.5: not a whole number of hours: the logger's time is shifted by "
         "whole hours only"},
        {client, {"--headless", "--address", "127.0.0.1", "--port", port, "--utc-offset", "two"}, 64, "",
         "kalvex_logger_client: --utc-offset two: neither a whole number of hours"},
        {client, {"--headless"}, 64, "", "kalvex_logger_client: --headless needs --address"},
        {client, {"--headless", "--port", port, "--csv", "-"}, 64, "", "kalvex_logger_client: --headless needs"},
        {simulatorProgram, {"--bogus"}, 64, "", "kalvex_logger_sim: Unknown option 'bogus'."},
        // Fields the window's conversion refuses: exit 1 with its own message, nothing sent.
        {client, {"--headless", "--address", "127.0.0.1", "--port", port, "--stop", "31.x.2010 0:0:0"}, 1, "",
         "error: '31.x.2010 0:0:0' ist keine gültige Datums- und Uhrzeitangabe"},
        {client, {"--headless", "--address", "127.0.0.1", "--csv", missingFolder}, 1, "",
         "kalvex_logger_client: Cannot write the CSV file"},
    };
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    // A display in the tester's own environment would hide a case that needs one, so all three
    // variables go; the offscreen platform is then added back for the second round.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(name);
    QProcessEnvironment display = noDisplay;
    display.insert("QT_QPA_PLATFORM", "offscreen");  // stands in for a display

    for (const auto& c : cases) {
        for (const bool withDisplay : {false, true}) {
            SCOPED_TRACE(std::string(c.program) + " " + c.arguments.join(' ').toStdString() +
                         (withDisplay ? " (display)" : " (no display)"));
            QProcess program;
            program.setProcessEnvironment(withDisplay ? display : noDisplay);
            program.setProgram(QString::fromUtf8(c.program));
            program.setArguments(c.arguments);
            program.start();
            // Blocking is fine here, as no case needs an answer from this process; a connection
            // would wait in the listener's queue.
            ASSERT_TRUE(program.waitForFinished(30000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), c.exitStatus);
            const std::string out = program.readAllStandardOutput().toStdString();
            std::string err = program.readAllStandardError().toStdString();
            // Qt's own note about a missing runtime folder may come first.
            if (err.rfind("QStandardPaths:", 0) == 0)
                err.erase(0, err.find('\n') + 1);
            EXPECT_EQ(out.substr(0, std::strlen(c.outStart)), c.outStart);
            EXPECT_EQ(err.substr(0, std::strlen(c.errStart)), c.errStart);
        }
    }
    // QTcpServer takes connections in the event loop, which did not run during the waits above.
    // Without this call a queued connection would not show and the check would pass for the wrong
    // reason.
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections());
}

TEST_F(HeadlessProgramTest, CsvOnStandardOutputQuietAndTheSummaryLine)
{
    StartSimulator(Logger(3, 1));
    const Outcome toStandardOutput = RunProgram(FieldArguments() << "--headless" << "--csv" << "-");
    EXPECT_EQ(toStandardOutput.exitStatus, 0) << toStandardOutput.err;
    const std::vector<std::string> rows = RowsSent(0);
    ASSERT_EQ(rows.size(), 3u);
    // Standard output must be exactly the CSV: with --csv - the log is not mixed in, or the rows
    // could not be piped on.
    EXPECT_EQ(toStandardOutput.out, Joined(rows, rows.size()));
    // The records lie one minute (61 s) apart from 1 May 2010 01:00:00 UTC.
    const std::string summary =
        "summary: 3 data sets from 2010-05-01T01:00:00Z to 2010-05-01T01:02:02Z; UTC offset +0; ended: the logger "
        "closed the connection\n";
    // The summary must be the very last line. The size is checked first because the subtraction
    // below is unsigned: for a shorter text it would wrap and substr would throw.
    ASSERT_GE(toStandardOutput.err.size(), summary.size());
    EXPECT_EQ(toStandardOutput.err.substr(toStandardOutput.err.size() - summary.size()), summary);

    const Outcome quiet = RunProgram(FieldArguments() << "--headless" << "--quiet");
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(quiet.err.find(summary), std::string::npos) << quiet.err;
}

// A data set the logger sends short is said and counted; neither the log nor the CSV holds
// it, the data sets behind it come whole, and the run fails.
TEST_F(HeadlessProgramTest, ADataSetSentShortIsSaidCountedLeftOutAndFailsTheRun)
{
    SimulatorOptions options = Logger(5, 1);
    // Counted from 1: the third data set is sent with 60 of its 72 bytes, so it is index 2 that is
    // taken out of the expected rows below.
    options.shortDataSet = 3;
    options.shortDataSetBytes = 60;
    StartSimulator(options);
    const Outcome outcome = RunProgram(FieldArguments() << "--headless" << "--csv" << csvPath);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    std::vector<std::string> rows = RowsSent(0);
    ASSERT_EQ(rows.size(), 5u);
    rows.erase(rows.begin() + 2);
    EXPECT_EQ(Csv(), Joined(rows, rows.size()));
    size_t logged = 0;
    for (size_t at = outcome.out.find("-> receive LoggerDataSet\n"); at != std::string::npos;
         at = outcome.out.find("-> receive LoggerDataSet\n", at + 1))
        ++logged;
    EXPECT_EQ(logged, 4u) << outcome.out;
    EXPECT_NE(outcome.err.find("error: a data set cut short: 60 of its 72 bytes came before the next packet\n"),
              std::string::npos)
        << outcome.err;
    // The fifth data set is the last whole one, 4 * 61 = 244 s after 01:00:00, so the range ends
    // at 01:04:04. The short one is left out of the 4, but the times of those behind it stay as
    // sent.
    const std::string summary = "summary: 4 data sets from 2010-05-01T01:00:00Z to 2010-05-01T01:04:04Z; 1 data set "
                                "cut short; UTC offset +0; ended: the logger closed the connection\n";
    ASSERT_GE(outcome.err.size(), summary.size());
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - summary.size()), summary);
    EXPECT_TRUE(simulator->problems().isEmpty()) << simulator->problems().join("; ").toStdString();
}

TEST_F(HeadlessProgramTest, EndingsThatLoseDataFailOrStopTheOutputOrSignalTellTheirStatus)
{
    // Standard output a pipe whose reader has gone: the program's first write meets EPIPE.
    int closedPipe[2] = {-1, -1};
    ASSERT_EQ(pipe(closedPipe), 0);
    // With the read end closed in this process and no child holding it, a write to the other end
    // fails with EPIPE instead of filling the pipe.
    close(closedPipe[0]);
    const int pipeWriteEnd = closedPipe[1];

    SimulatorOptions resetInside = Logger(6, 0);
    resetInside.resetAfterBytes = 20 + 72 * 3 + 44;  // ready check, three data sets, part of the fourth
    SimulatorOptions closedInside = Logger(6, 0);
    // The cut is 20 + 216 + 30 = 266 bytes in, 30 bytes into the fourth data set. Here the logger
    // closes in order instead of resetting, and both ways must count as lost data.
    closedInside.closeAfterBytes = 20 + 72 * 3 + 30;
    SimulatorOptions paced = Logger(200, 0);
    paced.paceMs = 5;
    const std::string earlierExport = "an earlier export\r\n";
    // A marker for cases where the number of rows on disk depends on timing; the file is then
    // checked for whole rows in the right order.
    constexpr int Unknown = -1;

    const struct {
        const char* name;
        std::optional<SimulatorOptions> logger;  // none: nothing listens
        std::function<void(QProcess&)> prepare;
        int signal;  // sent once rows are on disk; 0: none
        // For a signal this is 128 plus its number: SIGINT is 2 and gives 130, SIGTERM is 15 and
        // gives 143.
        int exitStatus;
        const char* errPart;
        int wholeRows;  // the CSV's rows from the start; Unknown: any whole rows
    } cases[] = {
        {"reset inside a data set", resetInside, nullptr, 0, 1,
         "error: connection ended inside a data set: 44 of 72 bytes\n", 3},
        {"closed inside a data set", closedInside, nullptr, 0, 1,
         "error: connection ended inside a data set: 30 of 72 bytes\n", 3},
        {"standard output full", Logger(4, 0),
         [](QProcess& program) { program.setStandardOutputFile(QStringLiteral("/dev/full")); }, 0, 1,
         "error: cannot write standard output: No space left on device\n", Unknown},
        {"standard output a pipe without reader", Logger(4, 0),
         [pipeWriteEnd](QProcess& program) {
             // The modifier runs in the child between fork and exec and puts the broken pipe in
             // place of standard output. The expected status 1 also shows that the write fails as
             // an error, and SIGPIPE does not kill the program.
             program.setChildProcessModifier([pipeWriteEnd] { dup2(pipeWriteEnd, STDOUT_FILENO); });
         },
         0, 1, "error: cannot write standard output: Broken pipe\n", Unknown},
        {"refused with an earlier export", std::nullopt, nullptr, 0, 1, "status: Error (Connection refused)\n", Unknown},
        {"interrupted", paced, nullptr, SIGINT, 130, "ended: stopped by a signal\n", Unknown},
        {"terminated", paced, nullptr, SIGTERM, 143, "ended: stopped by a signal\n", Unknown},
    };
    const quint16 refusing = RefusingPort();
    // The header's line is counted too, so 4 lines mean three data sets are on disk.
    const auto csvLines = [this] {
        const std::string csv = Csv();
        return static_cast<int>(std::count(csv.begin(), csv.end(), '\n'));
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulatorOrRefuse(c.logger, refusing);
        {
            // The block closes the file before the program starts, so the old content is on disk
            // and the program finds it there. A run that writes data sets replaces it; a refused
            // one must not.
            QFile earlier(csvPath);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            earlier.write(earlierExport.data(), static_cast<qint64>(earlierExport.size()));
        }

        QProcess program;
        if (c.prepare)
            c.prepare(program);
        Start(program, FieldArguments() << "--headless" << "--csv" << csvPath);
        if (c.signal != 0) {
            // Rows are on disk as they come; the signal comes in the middle of the stream.
            ASSERT_TRUE(WaitUntil([&] { return csvLines() >= 4; }, 30000)) << Csv();
            // With 200 data sets 5 ms apart the stream takes about a second, so after three rows
            // there is still plenty to interrupt.
            kill(static_cast<pid_t>(program.processId()), c.signal);
        }
        EXPECT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitStatus);
        const std::string out = program.readAllStandardOutput().toStdString();
        const std::string err = program.readAllStandardError().toStdString();
        EXPECT_NE(err.find(c.errPart), std::string::npos) << err;

        // With no logger there is no session to take rows from, so the case ends here with the one
        // thing that matters, the untouched file.
        if (!c.logger) {
            EXPECT_EQ(Csv(), earlierExport) << "a refused connection must leave the file alone";
            continue;
        }
        const std::vector<std::string> rows = RowsSent(0);
        if (c.wholeRows != Unknown) {
            EXPECT_EQ(Csv(), Joined(rows, static_cast<size_t>(c.wholeRows)));
        } else if (Csv() != earlierExport) {
            // The earlier export was replaced, so there must be at least the header. The lines
            // behind it are compared with as many rows from the start of what was sent; a part of
            // a row at the end would make the texts differ.
            const int lines = csvLines();
            ASSERT_GE(lines, 1) << Csv();
            EXPECT_EQ(Csv(), Joined(rows, static_cast<size_t>(lines - 1)));
        }
        if (c.signal != 0) {
            // Fewer lines than a full download prove that the signal landed while data was coming;
            // otherwise the checks on a stopped run would show nothing.
            EXPECT_LT(csvLines(), static_cast<int>(1 + rows.size())) << "the program was not stopped mid-stream";
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out.back(), '\n') << "a log line cut off";
        }
    }
    // Closed after the loop, as the modifier in the table uses this descriptor when the program
    // starts.
    close(pipeWriteEnd);
}

TEST_F(HeadlessProgramTest, AnEndedProgramLeavesWholeRowsOnDisk)
{
    SimulatorOptions options = Logger(200, 0);
    options.paceMs = 5;
    StartSimulator(options);
    QProcess program;
    Start(program, FieldArguments() << "--headless" << "--csv" << csvPath);
    // Rows are on disk as they come, while the program is still running.
    const auto lineCount = [this] {
        const std::string csv = Csv();
        return static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n'));
    };
    ASSERT_TRUE(WaitUntil([&] { return lineCount() >= 4; }, 30000)) << Csv();
    // This sends SIGKILL, which the program cannot catch, so nothing is flushed or tidied up on
    // the way out: the rows found afterwards were written whole while it ran.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));

    const std::string csv = Csv();
    const std::vector<std::string> rows = RowsSent(0);
    // The header is counted as well, so lines - 1 rows are expected; comparing the whole text also
    // shows that the file ends at a row's end.
    const size_t lines = lineCount();
    ASSERT_GE(lines, 4u);
    ASSERT_LT(lines, 1 + rows.size()) << "the program was not ended mid-stream";
    EXPECT_EQ(csv, Joined(rows, lines - 1));
}

// Without --utc-offset a run without the window takes the machine's offset at the start of
// the range, in whole hours, and says so; a zone of half hours there is refused by name.
TEST_F(HeadlessProgramTest, UtcOffsetLocalIsTheMachinesAtTheStartOfTheRange)
{
    StartSimulator(Logger(3, 0));
    constexpr quint32 January15 = 1263513600;  // 2010-01-15 00:00:00 UTC
    // The logger is asked in UTC, so the request is the local start minus the offset: midnight on
    // 1 May in Berlin, at +2, is 7200 s before May2010, and in New York, at -4, 14400 s after it.
    // Berlin in January is at +1: the range's date decides, not today's. With hours given the
    // summary leaves out (local), and even a half-hour zone is accepted.
    const struct {
        const char* zone;
        QStringList arguments;
        int32_t hours;         // the offset the request was made with
        quint32 startSecs;     // what the logger was asked for
        const char* summaryPart;
    } cases[] = {
        {"UTC", {"--start", "2010-05-01"}, 0, May2010, "; UTC offset +0 (local); ended: "},
        {"Europe/Berlin", {"--start", "2010-05-01"}, 2, May2010 - 7200, "; UTC offset +2 (local); ended: "},
        {"Europe/Berlin", {"--start", "2010-01-15"}, 1, January15 - 3600, "; UTC offset +1 (local); ended: "},
        {"America/New_York", {"--start", "1.5.2010 0:0:0"}, -4, May2010 + 4 * 3600, "; UTC offset -4 (local); ended: "},
        {"Europe/Berlin", {"--start", "2010-05-01", "--utc-offset", "local"}, 2, May2010 - 7200,
         "; UTC offset +2 (local); ended: "},
        {"Asia/Kolkata", {"--start", "2010-05-01", "--utc-offset", "3"}, 3, May2010 - 3 * 3600,
         "; UTC offset +3; ended: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.arguments.join(' ').toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // TZ is set for the child alone, so this process and the simulator keep their own zone.
        environment.insert("TZ", c.zone);
        const int sessions = simulator->sessions().size();
        // FieldArguments is not used here because it passes --utc-offset, and several cases need a
        // run without it.
        const Outcome outcome =
            RunProgram(QStringList{"--headless", "--quiet", "--address", "127.0.0.1", "--port",
                                   QString::fromStdString(form->ed_port->Text()), "--stop", "2010-06-01"} +
                           c.arguments,
                       environment);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        // Exactly one more session must exist before back() is read, or the figures would be those
        // of an earlier case.
        ASSERT_EQ(simulator->sessions().size(), sessions + 1);
        EXPECT_EQ(simulator->sessions().back().startSecs, c.startSecs);
        // The stop of the same request, 2010-06-01 23:59:59 local, with the same offset.
        EXPECT_EQ(simulator->sessions().back().stopSecs, quint32(1275436799 - c.hours * 3600));
        EXPECT_NE(outcome.err.find(c.summaryPart), std::string::npos) << outcome.err;
    }

    QProcessEnvironment india = QProcessEnvironment::systemEnvironment();
    india.insert("TZ", "Asia/Kolkata");
    // An offset of +05:30 cannot be given in whole hours, so the run is refused as a usage error
    // and the session count must stay as it is here.
    const int sessions = simulator->sessions().size();
    const Outcome refused = RunProgram({"--headless", "--address", "127.0.0.1", "--port",
                                        QString::fromStdString(form->ed_port->Text()), "--start", "2010-05-01"},
                                       india);
    EXPECT_EQ(refused.exitStatus, 64);
    EXPECT_NE(refused.err.find("kalvex_logger_client: --utc-offset local: the time zone Asia/Kolkata is +05:30 from "
                               "UTC on 2010-05-01T00:00:00"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(simulator->sessions().size(), sessions);
}

// A devices file names each logger by an address and port that reach it and no other: an
// octal-looking part, a short form or a port beyond 16 bits is refused before anything
// connects or the archive is even opened.
TEST_F(HeadlessProgramTest, DevicesFileAddressesAndPortsThatWouldReachAnotherLoggerAreRefused)
{
    StartSimulator(Logger(2, 0));
    const quint16 onLoopback1 = simulator->port();

    const struct {
        QString line;
        std::string error;
    } cases[] = {
        // Read as octal this is 127.0.0.8: refused as text, so no socket is ever opened to it.
        {"logger-10 127.0.0.010 " + QString::number(onLoopback1),
         "devices.txt:2: 127.0.0.010: not a plain dotted-decimal IPv4 address: a part with a leading zero (010), "
         "and the classic reading takes the address as 127.0.0.8; write four decimal numbers 0-255 without leading "
         "zeros, separated by dots, such as 127.0.0.10."},
        {"logger-1 127.1 " + QString::number(onLoopback1), "devices.txt:2: 127.1: not a plain dotted-decimal IPv4 "
                                                           "address: two parts instead of four"},
        {"logger-1 127.0.0.1 " + QString::number(onLoopback1 + 65536),
         "devices.txt:2: port " + std::to_string(onLoopback1 + 65536) + ": not a TCP port (1-65535)\n"},
        {"logger-1 127.0.0.1 0", "devices.txt:2: port 0: not a TCP port (1-65535)\n"},
    };
    const QString devices = dir.filePath("devices.txt");
    // The archive is named but not created: if it exists after a run, the program opened it before
    // it had checked the devices.
    const QString archive = dir.filePath("archive.db");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QFile file(devices);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("# name address port\n" + c.line + "\n").toUtf8());
        file.close();
        const Outcome outcome =
            RunProgram({"--devices", devices, "--archive", archive, "--start", "2010-05-01", "--utc-offset", "0"});
        EXPECT_EQ(outcome.exitStatus, 64) << outcome.err;
        EXPECT_NE(outcome.err.find("kalvex_logger_client: " + dir.path().toStdString() + "/" + c.error),
                  std::string::npos)
            << outcome.err;
        EXPECT_FALSE(QFile::exists(archive)) << "the archive was opened";
    }
    EXPECT_TRUE(simulator->sessions().isEmpty());
}

}  // namespace
