// The built program in headless mode, run as its own process against a logger simulator
// in this process on 127.0.0.1: its output, its CSV file and its exit status.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "download/DataSetCsv.h"
#include "protocol/LoggerTime.h"
#include "support/FormFixture.h"

namespace {

class HeadlessProgramTest : public FormFixture {
protected:
    struct Outcome {
        int exitStatus = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override
    {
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

    void Start(QProcess& program, const QStringList& arguments)
    {
        program.setProgram(QStringLiteral(KALVEX_CLIENT_PROGRAM));
        program.setArguments(arguments);
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // Runs the program while this process's event loop serves the simulator.
    Outcome RunProgram(const QStringList& arguments)
    {
        QProcess program;
        Start(program, arguments);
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
    EXPECT_EQ(outcome.out, form->mm_receive->Text());
    EXPECT_EQ(simulator->sessions().size(), 2);
    EXPECT_TRUE(simulator->problems().isEmpty()) << simulator->problems().join("; ").toStdString();
}

TEST_F(HeadlessProgramTest, ChartFilesOfTheWholeDownloadOpenAsTheirType)
{
    StartSimulator(Logger(50, 0));
    const QString png = dir.filePath("chart.png");
    Outcome outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << png << "--chart-size" << "640x400");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    QImage image;
    ASSERT_TRUE(image.load(png, "PNG"));
    EXPECT_EQ(image.size(), QSize(640, 400));

    const QString pdf = dir.filePath("chart.pdf");
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << pdf);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");

    // A chart that cannot be written fails the run with its cause; a wrong type is refused
    // before any connection.
    outcome = RunProgram(FieldArguments() << "--headless" << "--chart" << dir.filePath("missing/chart.svg"));
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("error: Cannot save '"), std::string::npos) << outcome.err;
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
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 refusing = probe.serverPort();
    probe.close();

    const struct {
        const char* name;
        std::optional<SimulatorOptions> logger;  // none: nothing listens
        int exitStatus;
        const char* lastStatus;
    } cases[] = {
        {"data", Logger(2, 1), 0, "status: no Connection\n"},
        {"access denied", denied, 2, "status: no Connection\n"},
        {"refused", std::nullopt, 1, "status: Error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.reset();
        if (c.logger)
            StartSimulator(*c.logger);
        else
            form->ed_port->SetText(std::to_string(refusing));
        const Outcome outcome = RunProgram(FieldArguments() << "--headless");
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.err;
        const size_t last = outcome.err.rfind("status: ");
        EXPECT_EQ(last == std::string::npos ? "" : outcome.err.substr(last), c.lastStatus) << outcome.err;
    }
}

TEST_F(HeadlessProgramTest, HelpAndRefusedArgumentsNeedNoDisplayAndNoLogger)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    const struct {
        QStringList arguments;
        int exitStatus;
        const char* outPart;
        const char* errPart;
    } cases[] = {
        {{"--help"}, 0, "--headless", ""},
        {{"--headless", "--start", "1.5.2010"}, 1, "", "--start '1.5.2010' is not of the form"},
        {{"--headless", "--bogus"}, 1, "", "Unknown option 'bogus'"},
        {{"--headless", "--address", "127.0.0.1", "--port", "49x"}, 1, "",
         "error: '49x' ist kein gültiger Integerwert."},
        {{"--headless", "--csv", dir.filePath("missing-folder/records.csv")}, 1, "", "Cannot write the CSV file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        Start(program, c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitStatus);
        const std::string out = program.readAllStandardOutput().toStdString();
        const std::string err = program.readAllStandardError().toStdString();
        EXPECT_NE(out.find(c.outPart), std::string::npos) << out;
        EXPECT_NE(err.find(c.errPart), std::string::npos) << err;
    }
}

TEST_F(HeadlessProgramTest, ACutConnectionKeepsTheWholeRowsThatCame)
{
    SimulatorOptions options = Logger(6, 0);
    options.closeAfterBytes = 20 + 72 * 3 + 30;  // ready check, three data sets, part of the fourth
    StartSimulator(options);
    const Outcome outcome = RunProgram(FieldArguments() << "--headless" << "--csv" << csvPath);
    // The logger hung up after the data request: as clean an ending as any.
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(Csv(), Joined(RowsSent(0), 3));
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
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));

    const std::string csv = Csv();
    const std::vector<std::string> rows = RowsSent(0);
    const size_t lines = lineCount();
    ASSERT_GE(lines, 4u);
    ASSERT_LT(lines, 1 + rows.size()) << "the program was not ended mid-stream";
    EXPECT_EQ(csv, Joined(rows, lines - 1));
}

}  // namespace
