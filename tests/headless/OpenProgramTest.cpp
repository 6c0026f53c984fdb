// The program with --open and --channels, as its own process without a display: a saved
// CSV written out again unchanged, its chart, damaged files and bad channels files refused.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/DataSetCsvExport.h"
#include "support/FileText.h"

namespace {

// Runs the client as a child process on small files in a temporary directory and judges it by its
// exit status, its exact standard error and the files it leaves. A test builds its input with
// WriteExport or WriteText, hands the arguments to Run, and compares what comes back in an
// Outcome. The test that has to signal a running program calls Start itself and keeps the
// QProcess. The files lie under one directory per test, so nothing passes from test to test;
// within a test, a loop that reuses an output name removes the old file where a stale one could
// pass for a new result.
class OpenProgramTest : public ::testing::Test {
protected:
    struct Outcome {
        // Stays -1 when the program did not end normally, for instance by a signal; a normal exit
        // code on Unix lies in 0 to 255, so the two cannot be confused.
        int exitStatus = -1;
        std::string out;
        std::string err;
    };

    // Starts the program (or `command`) without a display, so anything that would need one fails.
    static void Start(QProcess& program, const QStringList& arguments,
                      const QString& command = QStringLiteral(KALVEX_CLIENT_PROGRAM))
    {
        // Copied afresh at each start, so a variable a test sets with qputenv, such as TZ, reaches
        // the program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a test machine that sets it to offscreen would hide that a run
        // needs a display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        // Has to come before start(), since the child gets its environment when it is launched.
        program.setProcessEnvironment(environment);
        program.start(command, arguments);
    }

    static Outcome Run(const QStringList& arguments, const QString& command = QStringLiteral(KALVEX_CLIENT_PROGRAM))
    {
        QProcess program;
        Start(program, arguments, command);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // an Outcome.
        EXPECT_TRUE(program.waitForFinished(60000));
        Outcome outcome;
        // The exit code means something only after a normal exit, so the way the process ended is
        // asked first.
        outcome.exitStatus = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        outcome.out = program.readAllStandardOutput().toStdString();
        // Callers compare this text exactly, so a leading Qt note is cut up to and including its
        // line end. Were there no line end, npos + 1 would wrap to 0 and nothing would be erased.
        outcome.err = program.readAllStandardError().toStdString();
        // Qt's own note about a missing runtime folder may come first.
        if (outcome.err.rfind("QStandardPaths:", 0) == 0)
            outcome.err.erase(0, outcome.err.find('\n') + 1);
        return outcome;
    }

    // A full path inside this test's directory; the file need not exist.
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // An export of a few data sets at two offsets, one beyond a day.
    void WriteExport(const QString& path, char separator) const
    {
        DataSetTable table;
        for (uint32_t n = 0; n < 50; ++n) {
            DataSetRecord record;
            record.MaxCount = 50;
            record.ProcessCount = n + 1;
            record.TimeSecs = 1272675600u + 60u * n;
            // Integer division: the value holds for five records and runs from 0 to 9, so the low
            // output bits switch several times.
            record.Outputs = static_cast<uint16_t>(n / 5);
            // The highest alarm bit, on in every second record, exercises the full 32-bit width.
            record.Alarms = n % 2 ? 0x80000000u : 0;
            record.CounterValue[0] = 3600 * n;
            // The first 40 records get offset 2, the last ten 30, so a single file holds a change
            // of offset.
            table.Append(record, n < 40 ? 2 : 30);
        }
        QFile file(path);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The program's own writer makes the input, so a byte-for-byte comparison with a later
        // export is fair. The QFile closes on return, before a program is started on it.
        ASSERT_TRUE(WriteDataSetsCsv(table, file, separator));
    }

    // Writes exactly text.size() bytes with no line-end translation, so NUL bytes and chosen LF or
    // CRLF ends arrive as given. An existing file is replaced.
    void WriteText(const QString& path, const std::string& text) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // Deleted with its contents when the fixture object goes, which gtest makes anew for each
    // test.
    QTemporaryDir dir;
};

TEST_F(OpenProgramTest, AnExportOpenedAndExportedAgainIsTheSameFileAndCharts)
{
    // No option tells the program the separator: it has to find it in the file and use it again,
    // or the comparison below fails.
    for (const char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        WriteExport(Path("saved.csv"), separator);
        // Otherwise the second pass could compare against the first pass's export.
        QFile::remove(Path("again.csv"));
        const Outcome outcome = Run({"--open", Path("saved.csv"), "--export", Path("again.csv"), "--chart",
                                     Path("saved.png"), "--chart-size", "640x480"});
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        // Compared whole, so a further warning, a missing message or another order fails as well.
        EXPECT_EQ(outcome.err, "status: 50 data sets read\nstatus: 50 data sets exported\nstatus: chart written\n");
        EXPECT_EQ(ReadFileText(Path("again.csv")), ReadFileText(Path("saved.csv")));
        const QImage chart(Path("saved.png"));
        // An image that cannot be read has size 0x0, so this also shows that the picture was
        // written and decodes.
        EXPECT_EQ(chart.size(), QSize(640, 480));

        // LF line ends and a byte-order mark, as an editor may leave them: the export is the program's own again.
        std::string edited = "\xEF\xBB\xBF" + ReadFileText(Path("saved.csv"));
        // Erasing the CR moves the LF to position `at`, and the search goes on from there; no pair
        // is skipped.
        for (size_t at = edited.find("\r\n"); at != std::string::npos; at = edited.find("\r\n", at))
            edited.erase(at, 1);
        WriteText(Path("edited.csv"), edited);
        // With "-" the CSV goes to standard output, which must then hold nothing but the export.
        const Outcome stdoutExport = Run({"--open", Path("edited.csv"), "--export", "-"});
        EXPECT_EQ(stdoutExport.exitStatus, 0) << stdoutExport.err;
        EXPECT_EQ(stdoutExport.out, ReadFileText(Path("saved.csv")));
    }
}

TEST_F(OpenProgramTest, TheChannelsNameTheChartAndLeaveTheExportAsItWas)
{
    WriteExport(Path("saved.csv"), ',');
    // The name carries markup to show that it is escaped in the SVG, and the scale would alter the
    // numbers if it leaked into the export.
    WriteText(Path("press.ini"), "[CounterValue0]\nname=Pump <b>1</b>\nunit=h\nscale=0.5\n[Outputs.0]\nname=Valve 0\n");
    const Outcome outcome = Run({"--open", Path("saved.csv"), "--channels", Path("press.ini"), "--export",
                                 Path("again.csv"), "--chart", Path("saved.svg"), "--chart-all-bits"});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(ReadFileText(Path("again.csv")), ReadFileText(Path("saved.csv")));
    const std::string svg = ReadFileText(Path("saved.svg"));
    // CounterValue1 has no section in the channels file and so keeps its own name.
    for (const char* expected : {">Pump &lt;b&gt;1&lt;/b&gt; [h]<", ">Valve 0<", ">CounterValue1<"})
        EXPECT_NE(svg.find(expected), std::string::npos) << expected;
    // The given name replaces the channel's own; it does not stand beside it.
    EXPECT_EQ(svg.find(">CounterValue0<"), std::string::npos);
}

// --chart writes its times in the zone --time-zone names (else the device's, else the
// machine's), the axis saying which; an unknown zone is a usage error.
TEST_F(OpenProgramTest, TheChartsTimesAreInTheZoneAsked)
{
    WriteExport(Path("saved.csv"), ',');
    // The machine's zone as the program started here sees it.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    // Set in the test's own process, since Start copies that environment for each program it
    // launches.
    qputenv("TZ", "Asia/Tokyo");
    const struct {
        QStringList zone;
        const char* label;
    } cases[] = {
        {{"--time-zone", "America/New_York"}, ">Time in America/New_York<"},
        {{"--time-zone", "UTC"}, ">Time in UTC<"},
        {{}, ">Time in Asia/Tokyo<"},  // the machine's, as TZ names it for the run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case must write its own chart; a label left by the case before would prove nothing.
        QFile::remove(Path("zone.svg"));
        const Outcome outcome =
            Run(QStringList{"--open", Path("saved.csv"), "--chart", Path("zone.svg")} + c.zone);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_NE(ReadFileText(Path("zone.svg")).find(c.label), std::string::npos);
    }
    const Outcome refused = Run({"--open", Path("saved.csv"), "--chart", Path("zone.svg"), "--time-zone", "Mars/Base"});
    // 64 is the status for a wrong command line, as against 1 for input that cannot be used.
    EXPECT_EQ(refused.exitStatus, 64);
    EXPECT_NE(refused.err.find("--time-zone 'Mars/Base' is not a time zone"), std::string::npos) << refused.err;
    // The checks since TZ was changed are EXPECTs, which carry on after a failure, so the old zone
    // is put back for later tests in this process even then.
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
}

// A channels file from a pipe (the shell's <(...)) or from a FIFO whose writer writes it once
// is read once, at the start: its names reach the chart, and nothing waits for a second
// writer that never comes.
TEST_F(OpenProgramTest, ChannelsFromAPipeOrAFifoAreReadOnceAndNameTheChart)
{
    WriteExport(Path("saved.csv"), ',');
    const std::string channels = "[CounterValue0]\nname=Pump 1\nunit=h\n[Outputs.0]\nname=Valve 0\n";
    WriteText(Path("press.ini"), channels);
    const auto expectNamed = [](const std::string& svg) {
        for (const char* expected : {">Pump 1 [h]<", ">Valve 0<"})
            EXPECT_NE(svg.find(expected), std::string::npos) << expected;
    };

    // Process substitution needs bash. The first argument after the script becomes $0, here the
    // program, and the paths follow as $1 to $4, so none of them needs quoting by hand. exec puts
    // the program in the shell's place, and the status seen is its own.
    const Outcome piped = Run({"-c", "exec \"$0\" --open \"$1\" --export \"$2\" --chart \"$3\" --channels <(cat \"$4\")",
                               QStringLiteral(KALVEX_CLIENT_PROGRAM), Path("saved.csv"), Path("piped.csv"),
                               Path("piped.svg"), Path("press.ini")},
                              QStringLiteral("bash"));
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    expectNamed(ReadFileText(Path("piped.svg")));

    const QByteArray fifo = QFile::encodeName(Path("press.fifo"));
    // ASSERT, because the writer thread below would otherwise deal with a path that is no FIFO.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // Opening a FIFO for writing blocks until someone opens it for reading, and Run blocks until
    // the program ends, so the writer needs a thread of its own. Its close gives the program the
    // end of file. A second open by the program would find no writer and hang until Run's limit of
    // 60 seconds.
    std::thread writer([&] {
        const int fd = open(fifo.constData(), O_WRONLY);
        [[maybe_unused]] const ssize_t written = write(fd, channels.data(), channels.size());
        close(fd);
    });
    const Outcome once = Run({"--open", Path("saved.csv"), "--export", Path("fifo.csv"), "--chart", Path("fifo.svg"),
                              "--channels", Path("press.fifo")});
    // The thread uses `fifo` and `channels` by reference and must be finished before they go out
    // of scope.
    writer.join();
    EXPECT_EQ(once.exitStatus, 0) << once.err;
    expectNamed(ReadFileText(Path("fifo.svg")));
    EXPECT_EQ(ReadFileText(Path("fifo.csv")), ReadFileText(Path("saved.csv")));
}

// Ctrl+C ends the wait for an input file whose writer has stopped writing, before anything
// is written: the program's own status with --devices, the signal's default elsewhere.
TEST_F(OpenProgramTest, ASignalEndsTheWaitForAnInputThatStalled)
{
    WriteExport(Path("saved.csv"), ',');
    const QString fifo = Path("stalled.fifo");
    // One FIFO serves all three cases; each closes its write end before the next begins.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 130 is 128 plus SIGINT's number 2, the shell's convention, here returned by the program
    // itself. The other two cases leave the signal its default effect, which ends the process
    // without an exit code.
    const struct {
        const char* name;
        QStringList arguments;
        int exitStatus;  // -1: ended by the signal itself
    } cases[] = {
        {"devices", {"--devices", fifo, "--archive", Path("a.db")}, 130},
        {"open", {"--open", fifo, "--export", Path("out.csv")}, -1},
        {"channels", {"--channels", fifo, "--open", Path("saved.csv"), "--export", Path("out.csv")}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A writer that opens the FIFO, writes the start of a line and then nothing more.
        int writer = -1;
        std::thread opener([&] {
            // Blocks until the program opens the FIFO for reading, so it runs beside the start.
            // The five bytes fit the pipe's buffer and the write does not wait.
            writer = open(QFile::encodeName(fifo).constData(), O_WRONLY);
            [[maybe_unused]] const ssize_t written = write(writer, "press", 5);
        });
        QProcess program;
        Start(program, c.arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        // Returns once the program has opened the FIFO and the bytes are in it; only after the
        // join may this thread read `writer`.
        opener.join();
        // Waiting for the rest once the program holds the FIFO open.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
        // Each entry of /proc/PID/fd is a link to the open file. QDir::System is needed because a
        // link to a FIFO is not listed among ordinary files.
        const auto holdsFifo = [&] {
            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == fifo)
                    return true;
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        // Looks every 10 ms for at most 10 seconds, so that the signal does not arrive before the
        // program is at its input.
        while (!holdsFifo() && clock.elapsed() < 10000)
            QThread::msleep(10);
        ASSERT_TRUE(holdsFifo());
        kill(static_cast<pid_t>(program.processId()), SIGINT);
        EXPECT_TRUE(program.waitForFinished(5000)) << "the signal did not end the wait";
        // QProcess reports a death by signal as CrashExit, and then exitCode() says nothing.
        if (c.exitStatus < 0) {
            EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), c.exitStatus);
        }
        // Kept open until the program has ended: closing earlier would give an end of file, which
        // would end the wait without the signal. Closing it now leaves the FIFO empty and without
        // a writer for the next case.
        close(writer);
        // Both outputs are checked in every case, whichever the arguments name.
        EXPECT_FALSE(QFile::exists(Path("out.csv")));
        EXPECT_FALSE(QFile::exists(Path("a.db")));
    }
}

TEST_F(OpenProgramTest, ADamagedFileIsRefusedNamingLineAndColumnAndWritesNothing)
{
    WriteExport(Path("saved.csv"), ',');
    std::string text = ReadFileText(Path("saved.csv"));
    // Only TimeUtc changes, by one second and at the same length; TimeSecs on that line still says
    // 01:01:00, so the two columns contradict each other.
    text.replace(text.find("2010-05-01T01:01:00Z"), 20, "2010-05-01T01:01:01Z");
    WriteText(Path("damaged.csv"), text);
    const Outcome outcome = Run({"--open", Path("damaged.csv"), "--export", Path("out.csv")});
    // The command line is fine and the input is not, hence 1 and not 64.
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "error: Cannot open '" + Path("damaged.csv").toStdString() +
                               "': line 3, column 4 (TimeUtc): '2010-05-01T01:01:01Z' is not the time of TimeSecs, "
                               "'2010-05-01T01:01:00Z'\n");
    EXPECT_FALSE(QFile::exists(Path("out.csv")));
}

TEST_F(OpenProgramTest, AFileThatIsNoCsvIsNamedForWhatItIsAndWhatToDoWithIt)
{
    // The lengths are given because the bytes contain NULs, at which a plain C string would end.
    // The "\x7F" literal is split from "ELF" because E is a hex digit and would join the escape.
    const struct {
        const char* name;
        std::string bytes;
        std::string says;  // after the path
    } cases[] = {
        {"plant.db", std::string("SQLite format 3\0\x10\0\x02\x02", 20) + std::string(3000, '\0'),
         " is an SQLite database: open it with --archive PATH --device NAME --open"},
        {"shift.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
         " is a PNG picture, not a CSV of data sets: --open reads the CSV files this program saves"},
        {"blob.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\n", 12),
         " is a binary file, not a CSV of data sets: --open reads the CSV files this program saves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name).toStdString();
        WriteText(Path(c.name), c.bytes);
        // A copy, since the case is const: PATH in the advice stands for the file's own path,
        // known only at run time. Texts without PATH stay as they are.
        std::string says = c.says;
        if (const size_t at = says.find("PATH"); at != std::string::npos)
            says.replace(at, 4, path);
        // Once as an export and once as a window, for which `-platform offscreen` stands in for
        // the display Start takes away. Both must refuse with the same message.
        for (const QStringList& arguments : {QStringList{"--open", Path(c.name), "--export", Path("out.csv")},
                                             QStringList{"--open", Path(c.name), "-platform", "offscreen"}}) {
            const Outcome outcome = Run(arguments);
            EXPECT_EQ(outcome.exitStatus, 1);
            EXPECT_EQ(outcome.err, "error: " + path + says + "\n");
            EXPECT_FALSE(QFile::exists(Path("out.csv")));
        }
    }
}

TEST_F(OpenProgramTest, OptionsThatCannotGoWithOpenAndBadChannelsFilesAreUsageErrors)
{
    WriteExport(Path("saved.csv"), ',');
    WriteText(Path("good.ini"), "[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.000277777778\n");
    WriteText(Path("bad.ini"), "[CounterValue0]\nname=Pump 1 runtime\n\n[Outputs.3]\nscale=2\n");
    const QString saved = Path("saved.csv");
    const std::string bad = Path("bad.ini").toStdString();
    // The first case is the control that valid options and a good channels file pass. A missing
    // channels file ends with 64 like a wrong option, a missing data file with 1.
    const struct {
        QStringList arguments;
        int exitStatus;
        std::string err;  // standard error starts with it
    } cases[] = {
        {{"--open", saved, "--export", Path("out.csv"), "--channels", Path("good.ini")}, 0, "status: 50 data sets read"},
        {{"--open", saved, "--export", Path("out.csv"), "--channels", Path("bad.ini")}, 64,
         "kalvex_logger_client: --channels '" + bad + "': line 5: Outputs.3 is a bit: it has no scale\n"},
        {{"--channels", Path("missing.ini"), "--headless", "--address", "127.0.0.1"}, 64,
         "kalvex_logger_client: --channels: Cannot read '" + Path("missing.ini").toStdString() + "': No such file"},
        {{"--open", saved, "--address", "127.0.0.1", "--export", Path("out.csv")}, 64,
         "kalvex_logger_client: --open shows a saved CSV file without connecting: it cannot go with --address."},
        {{"--open", saved, "--headless"}, 64,
         "kalvex_logger_client: --open shows a saved CSV file without connecting: it cannot go with --headless."},
        {{"--open", saved, "--archive", Path("a.db"), "--export", Path("out.csv")}, 64,
         "kalvex_logger_client: --open shows a saved CSV file without connecting: it cannot go with --archive."},
        {{"--export", Path("out.csv")}, 64, "kalvex_logger_client: --export needs --archive or --open."},
        {{"--open", "--export", Path("out.csv")}, 64,
         "kalvex_logger_client: --open without a file reads a device's data sets from the archive: it needs "
         "--archive and --device.\n"},
        {{"--open", Path("missing.csv"), "--export", Path("out.csv")}, 1,
         "error: Cannot open '" + Path("missing.csv").toStdString() + "': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        // Only the beginning is compared, so usage hints may follow. A shorter output gives a
        // shorter string and fails without throwing.
        EXPECT_EQ(outcome.err.substr(0, c.err.size()), c.err);
    }
}

}  // namespace
