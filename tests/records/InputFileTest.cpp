// Files the user names, read once to their end: a regular file at once, a FIFO or a pipe
// as its writer writes it, and a writer that never comes or stops writing ends in an error
// after the quiet limit, never in a hang.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "records/InputFile.h"

namespace {

constexpr int QuietLimitMs = 200;

class InputFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A reading thread still waiting for a writer that never came goes with its end of file.
        for (const QByteArray& fifo : fifos) {
            const int writer = open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
    }

    QString Fifo(const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        fifos << QFile::encodeName(path);
        return path;
    }

    // What ReadInputFile throws, or "" when it reads; `elapsedMs` how long it took.
    static std::string ReadError(const QString& path, qint64* elapsedMs = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        std::string what;
        try {
            ReadInputFile(path, 1024, QuietLimitMs);
        } catch (const std::runtime_error& error) {
            what = error.what();
        }
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return what;
    }

    QTemporaryDir dir;
    QList<QByteArray> fifos;
};

TEST_F(InputFileTest, ARegularFileIsReadWholeOrRefusedWithItsCause)
{
    const QString path = dir.filePath("plant.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[CounterValue0]\nname=Pump 1\n");
    file.close();
    EXPECT_EQ(ReadInputFile(path, 1024, QuietLimitMs), QByteArray("[CounterValue0]\nname=Pump 1\n"));
    EXPECT_EQ(ReadError(dir.filePath("missing.ini")), "No such file or directory");
    EXPECT_EQ(ReadError(dir.path()).empty(), false) << "a folder is no input file";
    try {
        ReadInputFile(path, 10, QuietLimitMs);
        ADD_FAILURE() << "read past its limit";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "larger than 10 bytes");
    }
}

// As the shell's <(...) hands it over: a pipe, read once to its end.
TEST_F(InputFileTest, APipeIsReadToItsEnd)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = "press-1 127.0.0.1 49153\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    EXPECT_EQ(ReadInputFile(QStringLiteral("/dev/fd/%1").arg(ends[0]), 1024, QuietLimitMs).toStdString(), text);
    close(ends[0]);
}

// Each piece is taken as it comes: pauses between them shorter than the limit cost nothing,
// however long the whole takes.
TEST_F(InputFileTest, AFifoIsReadAsItsWriterWritesIt)
{
    const QString fifo = Fifo("slow.fifo");
    std::thread writer([path = QFile::encodeName(fifo)] {
        const int fd = open(path.constData(), O_WRONLY);
        for (const char* piece : {"[Counter", "Value0]\n", "name=Pump\n", "unit=h\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(QuietLimitMs / 2));
            [[maybe_unused]] const ssize_t written = write(fd, piece, std::char_traits<char>::length(piece));
        }
        close(fd);
    });
    EXPECT_EQ(ReadInputFile(fifo, 1024, QuietLimitMs), QByteArray("[CounterValue0]\nname=Pump\nunit=h\n"));
    writer.join();
}

TEST_F(InputFileTest, AFifoWhoseWriterNeverComesOrStallsEndsInAnErrorAfterTheLimit)
{
    const std::string expected = "nothing came from it for 0.2 s";
    qint64 elapsed = 0;
    EXPECT_EQ(ReadError(Fifo("nobody.fifo"), &elapsed), expected);
    EXPECT_GE(elapsed, QuietLimitMs);

    const QString stalled = Fifo("stalled.fifo");
    int writer = -1;
    std::thread opener([&] {
        writer = open(QFile::encodeName(stalled).constData(), O_WRONLY);
        [[maybe_unused]] const ssize_t written = write(writer, "[CounterValue0]\n", 16);
    });
    EXPECT_EQ(ReadError(stalled, &elapsed), expected);
    EXPECT_GE(elapsed, QuietLimitMs);
    opener.join();
    close(writer);
}

TEST(WithoutByteOrderMarkTest, TakesAwayOnlyALeadingMark)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"\xEF\xBB\xBFpress-1", "press-1"},
        {"press-1", "press-1"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB", "\xEF\xBB"},
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutByteOrderMark(c.text), c.expected);
}

}  // namespace
