// The table written out as CSV, and the all-or-nothing save that every file write goes through.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "records/AtomicSave.h"
#include "support/FileText.h"
#include "records/DataSetCsvExport.h"
#include "records/DataSetCsvStream.h"

namespace {

// Returns void because ASSERT_TRUE leaves a function with a bare return. That ends only this
// helper, but googletest records a fatal failure, so when SetUp calls it the test body is still
// skipped.
void WriteFile(const QString& path, const std::string& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Needs n below 32: shifting the 32-bit Alarms constant by 32 or more is undefined, so a caller
// with more rows passes n % 32. Record(1) has Outputs 0x00A4, Alarms 0x40000000 and
// CounterValue[5] 4294967294.
DataSetRecord Record(uint32_t n)
{
    DataSetRecord record;
    record.MaxCount = 3;
    record.ProcessCount = n;
    record.TimeSecs = 1272675600 + 61 * n;
    record.Outputs = static_cast<uint16_t>(0x00A5 ^ n);
    record.Alarms = 0x80000000u >> n;
    record.CounterValue[5] = 4294967295u - n;
    return record;
}

TEST(DataSetExportTest, WritesTheHeaderAndEveryRowWithItsOwnOffset)
{
    DataSetTable table;
    table.Append(Record(0), 2);
    table.Append(Record(1), 2);
    table.Append(Record(2), -5);
    for (const char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteDataSetsCsv(table, buffer, separator));
        std::string expected = DataSetCsvHeader(separator);
        for (size_t i = 0; i < table.Size(); ++i)
            expected += DataSetCsvRow(table.Row(i).ToDataSet(), table.UtcOffset(i), separator);
        EXPECT_EQ(buffer.data().toStdString(), expected);
        // The expected text comes from DataSetCsvRow, so these literals check the times
        // independently of it. Row 1 is 01:01:01 UTC, shown as 03:01:01 at +2; row 2 is 01:02:02
        // UTC, which at -5 falls on the evening before.
        EXPECT_NE(expected.find(std::string("2010-05-01T03:01:01+02:00") + separator), std::string::npos);
        EXPECT_NE(expected.find(std::string("2010-04-30T20:02:02-05:00") + separator), std::string::npos);
    }
}

TEST(DataSetExportTest, AStreamWritesWhatTheTableWouldAndStopsAtARefusal)
{
    // Several blocks' worth, with an offset that changes on the way.
    DataSetTable table;
    for (uint32_t n = 0; n < 5000; ++n)
        table.Append(Record(n % 32), n < 2500 ? 1 : -3);
    for (const char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        QBuffer whole, streamed;
        whole.open(QIODevice::WriteOnly);
        streamed.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteDataSetsCsv(table, whole, separator));
        DataSetCsvStream csv(streamed, separator);
        for (size_t i = 0; i < table.Size(); ++i)
            csv.Add(table.Row(i), table.UtcOffset(i));
        EXPECT_TRUE(csv.Finish());
        EXPECT_EQ(csv.Rows(), 5000u);
        EXPECT_EQ(streamed.data(), whole.data());
    }
    // A device that takes nothing fails the stream, which then takes every row without
    // waiting for a writer that no longer writes.
    QBuffer closed;
    DataSetCsvStream csv(closed);
    for (size_t round = 0; round < 20; ++round)
        for (size_t i = 0; i < table.Size(); ++i)
            csv.Add(table.Row(i), 0);
    EXPECT_FALSE(csv.Finish());
    EXPECT_TRUE(csv.Failed());
    // Rows counts what was added, not what reached the device: 20 rounds of 5000 rows give 100000,
    // although the unopened QBuffer refuses each write.
    EXPECT_EQ(csv.Rows(), 100000u);
    DataSetCsvStream empty(closed);
    EXPECT_FALSE(empty.Finish()) << "the header alone is refused too";
}

// A decimal comma inside a number would collide with a comma separator, so German and French
// expect ';', while the decimal point of US English and the C locale leaves ',' free.
TEST(DataSetExportTest, TheSpreadsheetSeparatorFollowsTheLocalesDecimalMark)
{
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        char separator;
    } cases[] = {
        {QLocale::German, QLocale::Germany, ';'},
        {QLocale::French, QLocale::France, ';'},
        {QLocale::English, QLocale::UnitedStates, ','},
        {QLocale::C, QLocale::AnyTerritory, ','},
    };
    for (const auto& c : cases) {
        const QLocale locale(c.language, c.territory);
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_EQ(LocaleCsvSeparator(locale), c.separator);
    }
}

// Each test gets its own temporary folder with one old file in it, removed again with the fixture.
// A test may point path elsewhere first, since SaveFailure saves to whatever path holds when
// called.
class AtomicSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("saved.txt");
        WriteFile(path, "old content");
    }

    // The failure's message, empty when nothing was thrown.
    std::string SaveFailure(const std::function<bool(QIODevice&)>& write)
    {
        try {
            SaveAtomically(path, write);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    }

    // Hidden files are included so that a leftover temporary file with a leading dot would show. A
    // FIFO is not listed, as Qt does that only with QDir::System.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(AtomicSaveTest, ReplacesTheFileOnceEverythingIsWritten)
{
    EXPECT_EQ(SaveFailure([](QIODevice& file) { return WriteAll(file, "new\ncontent\n"); }), "");
    EXPECT_EQ(ReadFileText(path), "new\ncontent\n");
    EXPECT_EQ(Files(), QStringList{"saved.txt"});
}

TEST_F(AtomicSaveTest, AFullDiskKeepsTheOldFileAndNamesTheCause)
{
    // A file size limit stands for a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG instead, and the test can see the error.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise a lowered
    // hard limit again.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string failure = SaveFailure([](QIODevice& file) {
        // Large enough to pass any buffer: the limit is met in the writes, not at the end.
        for (int i = 0; i < 64; ++i)
            if (!WriteAll(file, std::string(4096, 'x')))
                return false;
        return true;
    });
    // The limit holds for the whole process, so it is lifted before the checks below. It goes back
    // before the signal handler: in the other order a write in between could still end the
    // process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(failure.rfind("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': ", 0), 0u)
        << failure;
    EXPECT_NE(failure.find("too large"), std::string::npos) << failure;
    EXPECT_EQ(ReadFileText(path), "old content");
    EXPECT_EQ(Files(), QStringList{"saved.txt"});
}

TEST_F(AtomicSaveTest, AFolderThatCannotBeWrittenIsReported)
{
    path = dir.filePath("missing-folder/saved.txt");
    const std::string failure = SaveFailure([](QIODevice& file) { return WriteAll(file, "text"); });
    EXPECT_NE(failure.find("missing-folder/saved.txt': "), std::string::npos) << failure;
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(AtomicSaveTest, AFifoIsWrittenWhereItIsNotReplaced)
{
    // Renaming a new file over a FIFO (or a device) would replace it for everyone.
    path = dir.filePath("saved.fifo");
    const QByteArray name = path.toLocal8Bit();
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
    std::string read;
    // Opening a FIFO for writing normally waits until someone opens it for reading, so the reader
    // needs a thread of its own. Its loop ends when read returns 0, once the writing side is
    // closed.
    std::thread reader([&] {
        const int fd = open(name.constData(), O_RDONLY);
        char buffer[256];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
    });
    const std::string failure = SaveFailure([](QIODevice& file) { return WriteAll(file, "through the pipe\n"); });
    // The thread fills the string without a lock, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read, "through the pipe\n");
    struct stat info {};
    ASSERT_EQ(stat(name.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Files(), QStringList{"saved.txt"}) << "a temporary file was left";
}

}  // namespace
