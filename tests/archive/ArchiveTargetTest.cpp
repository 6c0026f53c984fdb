// What the program makes of the places it is told to use: archive targets that hold a
// password, device names, and export targets that are no regular file. Nothing here reaches
// a logger or a server: each case is refused or read out before any connection.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "archive/Archive.h"
#include "archive/ArchiveTarget.h"
#include "records/DataSetCsvFormat.h"
#include "support/TextLines.h"
#include "cli/DevicesRun.h"

namespace {

struct Outcome {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

class ArchiveTargetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Runs the program in the temporary folder with the arguments as the very bytes given
    // (QProcess would pass text, making bytes that are not UTF-8 into U+FFFD): the shell
    // prints each one from octal escapes.
    Outcome Run(const QList<QByteArray>& arguments)
    {
        QByteArray command = "exec \"$0\"";
        for (const QByteArray& argument : arguments) {
            command += " \"$(printf '";
            for (const char byte : argument)
                command += "\\" + QByteArray::number(static_cast<unsigned char>(byte), 8).rightJustified(3, '0');
            command += "')\"";
        }
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setProgram(QStringLiteral("/bin/sh"));
        program.setArguments({"-c", QString::fromLatin1(command), QStringLiteral(KALVEX_CLIENT_PROGRAM)});
        program.start();
        EXPECT_TRUE(program.waitForFinished(60000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
    }

    // An SQLite archive with one data set of "plant-1".
    QByteArray ArchiveWithOneDataSet()
    {
        const QString path = dir.filePath("archive.db");
        Archive archive(ParseArchiveTarget(path.toStdString()));
        const int64_t device = archive.DeviceId("plant-1");
        DataSetRecord record;
        record.TimeSecs = 1272675600;
        archive.Store(device, archive.BeginDownload(device, {}), {record}, 1);
        return path.toLocal8Bit();
    }

    QTemporaryDir dir;
};

TEST_F(ArchiveTargetTest, APasswordInAnArchiveTargetIsNeverShown)
{
    // Malformed URLs first: each is refused with the reason, and the password masked.
    const std::string password = "S3cretPw!x";
    // A socket folder where no server is: a URL that is taken fails to connect, naming it.
    const std::string noServer = "?host=" + dir.filePath("none").toStdString();
    const struct {
        const char* name;
        std::string target;
        std::string shown;  // how the message shows it, when it is shown
        std::string reason = "";
    } cases[] = {
        {"port out of range", "postgresql://kalvex:" + password + "@127.0.0.1:99999/arch1",
         "postgresql://kalvex:***@127.0.0.1:99999/arch1"},
        {"a space in the password", "postgresql://kalvex:S3cret Pw!x@127.0.0.1/arch1",
         "postgresql://kalvex:***@127.0.0.1/arch1"},
        {"a stray percent sign", "postgresql://kalvex:S3cret%Pw!x@127.0.0.1/arch1",
         "postgresql://kalvex:***@127.0.0.1/arch1"},
        {"an unbalanced bracket", "postgresql://kalvex:" + password + "@[::1/arch1", "postgresql://kalvex:***@[::1/arch1"},
        {"an '@' in the password", "postgresql://kalvex:S3cret@Pw!x@127.0.0.1/arch1",
         "postgresql://kalvex:***@127.0.0.1/arch1"},
        {"the scheme in capitals", "POSTGRESQL://kalvex:" + password + "@127.0.0.1/arch1",
         "POSTGRESQL://kalvex:***@127.0.0.1/arch1"},
        {"one slash", "postgresql:/kalvex:" + password + "@127.0.0.1/arch1", "postgresql:/kalvex:***@127.0.0.1/arch1"},
        {"postgres: and no slashes", "Postgres:kalvex:" + password + "@127.0.0.1/arch1",
         "Postgres:kalvex:***@127.0.0.1/arch1"},
        {"no '@', the password where the port goes", "postgresql://kalvex:" + password + "/arch1",
         "postgresql://kalvex:***/arch1"},
        {"a password parameter", "postgresql://kalvex@127.0.0.1/arch1?password=" + password,
         "postgresql://kalvex@127.0.0.1/arch1?password=***"},
        {"a well-formed URL with a password", "postgresql://kalvex:" + password + "@127.0.0.1:5432/arch1",
         "postgresql://kalvex:***@127.0.0.1:5432/arch1"},
        // libpq takes other secrets as parameters too; an unknown one is refused, its value masked.
        {"an sslpassword parameter", "postgresql://kalvex@127.0.0.1/arch1?sslpassword=" + password,
         "postgresql://kalvex@127.0.0.1/arch1?sslpassword=***", "unknown URL parameter 'sslpassword'"},
        {"an unknown parameter after the socket folder",
         "postgresql://kalvex@localhost/arch1" + noServer + "&sslkey_secret=" + password,
         "postgresql://kalvex@localhost/arch1" + noServer + "&sslkey_secret=***", "unknown URL parameter"},
        // A fragment is sent nowhere: it is refused, not shown.
        {"a password in a fragment", "postgresql://kalvex@localhost/arch1" + noServer + "#password=" + password,
         "postgresql://kalvex@localhost/arch1" + noServer + "#***", "a URL with a fragment ('#...') is not taken"},
        {"a '#' in the password", "postgresql://kalvex:S3cret#Pw!x@127.0.0.1/arch1", "postgresql://kalvex:***#***",
         "a URL with a fragment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray target = QByteArray::fromStdString(c.target);
        // Headless, reading out and several devices: the target is read the same way by each.
        for (const QList<QByteArray>& arguments :
             {QList<QByteArray>{"--headless", "--address", "127.0.0.1", "--port", "9", "--archive", target},
              QList<QByteArray>{"--archive", target, "--device", "plant-1", "--export", "out.csv"}}) {
            const Outcome outcome = Run(arguments);
            EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
            for (const std::string& secret : {password, std::string("S3cret")}) {
                EXPECT_EQ(outcome.err.find(secret), std::string::npos) << outcome.err;
                EXPECT_EQ(outcome.out.find(secret), std::string::npos) << outcome.out;
            }
            EXPECT_NE(outcome.err.find("'" + c.shown + "'"), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        }
        EXPECT_FALSE(QDir(dir.path()).exists("postgresql:") || QDir(dir.path()).exists("POSTGRESQL:"))
            << "taken for a file";
    }
}

TEST_F(ArchiveTargetTest, DeviceNamesMustBeUtf8OfAtMost256Characters)
{
    // Two different bytes that are not UTF-8 must not both become U+FFFD, one device.
    for (const QByteArray& name : {QByteArray("press-\xff"), QByteArray("press-\xfe"), QByteArray(257, 'x')}) {
        SCOPED_TRACE(name.left(10).toStdString());
        const Outcome outcome =
            Run({"--headless", "--address", "127.0.0.1", "--port", "9", "--archive", "a.db", "--device", name});
        EXPECT_EQ(outcome.exitStatus, 64) << outcome.err;
        EXPECT_NE(outcome.err.find("--device: a device's name"), std::string::npos) << outcome.err;
        EXPECT_FALSE(QFile::exists(dir.filePath("a.db"))) << "the archive was opened";
    }
    // In a devices file, the line of the name is named.
    const struct {
        QByteArray line;
        std::string message;
    } lines[] = {
        {"caf\xe9 127.0.0.1 49153", "devices.txt:3: a device's name must be UTF-8 text."},
        {QByteArray(257, 'x') + " 127.0.0.1 49153", "devices.txt:3: a device's name has at most 256 characters, not 257."},
    };
    for (const auto& l : lines) {
        const QString path = dir.filePath("devices.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# plant\npress-1 127.0.0.1 49153\n" + l.line + "\n");
        file.close();
        try {
            ReadDevicesFile(path);
            ADD_FAILURE() << "taken: " << l.line.toStdString();
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            EXPECT_EQ(what.substr(what.size() - std::min(what.size(), l.message.size())), l.message) << what;
        }
    }
    // 256 characters of two bytes each are one name like any other.
    QString longest;
    for (int i = 0; i < 256; ++i)
        longest += QChar(0xE4);
    EXPECT_EQ(DeviceNameProblem(longest.toStdString()), "");
}

// --export writes a file that is no regular file (a FIFO, a device, standard output) where it
// is, never renaming a new file over it, and names a full disk's cause.
TEST_F(ArchiveTargetTest, ExportsWriteSpecialFilesInPlace)
{
    const QByteArray archive = ArchiveWithOneDataSet();
    const QList<QByteArray> exportTo{"--archive", archive, "--device", "plant-1", "--export"};
    const std::string csv = DataSetCsvHeader();

    // A FIFO stays one, and its reader gets the CSV.
    const QByteArray fifo = dir.filePath("records.fifo").toLocal8Bit();
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    std::string read;
    std::thread reader([&] {
        const int fd = open(fifo.constData(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
    });
    const Outcome toFifo = Run(exportTo + QList<QByteArray>{fifo});
    reader.join();
    EXPECT_EQ(toFifo.exitStatus, 0) << toFifo.err;
    EXPECT_EQ(read.substr(0, csv.size()), csv);
    struct stat info {};
    ASSERT_EQ(stat(fifo.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";

    // Standard output, by name or as "-", here a pipe.
    for (const QByteArray& name : {QByteArray("-"), QByteArray("/dev/stdout")}) {
        SCOPED_TRACE(name.toStdString());
        const Outcome toOutput = Run(exportTo + QList<QByteArray>{name});
        EXPECT_EQ(toOutput.exitStatus, 0) << toOutput.err;
        EXPECT_EQ(toOutput.out.substr(0, csv.size()), csv);
        EXPECT_EQ(SplitLines(toOutput.out).size(), 2u);
        EXPECT_FALSE(QFile::exists(dir.filePath("-")));
    }

    // A full disk: the file and the system's cause, for the export and for a chart alike.
    const Outcome full = Run(exportTo + QList<QByteArray>{"/dev/full"});
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_NE(full.err.find("Cannot save '/dev/full': No space left on device"), std::string::npos) << full.err;
    const QString chart = dir.filePath("full.png");
    ASSERT_TRUE(QFile::link("/dev/full", chart));
    const Outcome fullChart = Run(exportTo + QList<QByteArray>{"records.csv", "--chart", chart.toLocal8Bit()});
    EXPECT_EQ(fullChart.exitStatus, 1);
    EXPECT_NE(fullChart.err.find("Cannot save '" + chart.toStdString() + "': No space left on device"),
              std::string::npos)
        << fullChart.err;
    EXPECT_TRUE(QFileInfo(chart).isSymLink()) << "the link was replaced";
}

}  // namespace
