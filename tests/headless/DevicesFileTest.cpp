// The devices file of --devices as editors leave it: a byte-order mark, tabs, files joined
// one after another. Two lines that the archive would store as one device are refused.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "cli/CommandLine.h"
#include "cli/DevicesFile.h"

namespace {

constexpr const char* Bom = "\xEF\xBB\xBF";

class DevicesFileTest : public ::testing::Test {
protected:
    QString Write(const std::string& text)
    {
        const QString path = dir.filePath("devices.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // The entries as "name|address|port", or the usage error after the file's path.
    std::vector<std::string> Read(const std::string& text)
    {
        const QString path = Write(text);
        try {
            std::vector<std::string> read;
            for (const DeviceEntry& entry : ReadDevicesFile(path))
                read.push_back(entry.name + "|" + entry.address + "|" + entry.port);
            return read;
        } catch (const UsageError& error) {
            const std::string what = error.what();
            const std::string prefix = path.toStdString() + ":";
            return {what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what};
        }
    }

    QTemporaryDir dir;
};

TEST_F(DevicesFileTest, AByteOrderMarkIsNoPartOfTheFirstLine)
{
    const std::string bom = Bom;
    const struct {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {bom + "press-1 127.0.0.1 49153\n", {"press-1|127.0.0.1|49153"}},
        {bom + "# plant\npress-1 127.0.0.1 49153\n", {"press-1|127.0.0.1|49153"}},
        // The archive stores both as press-1: one device, written to by two loggers.
        {bom + "press-1 127.0.0.1 49153\npress-1 127.0.0.2 49153\n",
         {"2: the device 'press-1' is listed twice (first on line 1)."}},
        // Two files joined: the second one's mark begins a later line.
        {"press-1 127.0.0.1 49153\n" + bom + "press-1 127.0.0.2 49153\n",
         {"2: the device 'press-1' is listed twice (first on line 1)."}},
        {"press-1 127.0.0.1 49153\n" + bom + "press-2 127.0.0.2 49153\n",
         {"press-1|127.0.0.1|49153", "press-2|127.0.0.2|49153"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

TEST_F(DevicesFileTest, AnyRunOfSpacesAndTabsSeparatesTheWords)
{
    const struct {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"press-1\t127.0.0.1\t49153\n", {"press-1|127.0.0.1|49153"}},
        {"\tpress-1 \t 127.0.0.1\t\t49153 \t\r\n", {"press-1|127.0.0.1|49153"}},
        {"press-1\t127.0.0.1\n", {"1: expected \"name address port\", found 'press-1\t127.0.0.1'."}},
        {"press 1\t127.0.0.1\t49153\n", {"1: expected \"name address port\", found 'press 1\t127.0.0.1\t49153'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

// As --devices <(...) or a FIFO hands it over, read once to its end.
TEST_F(DevicesFileTest, AFifoIsReadToItsEnd)
{
    const QString path = dir.filePath("devices.fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::thread writer([fifo = QFile::encodeName(path)] {
        const int fd = open(fifo.constData(), O_WRONLY);
        const char text[] = "press-1 127.0.0.1 49153\npress-2 127.0.0.1 49154\n";
        [[maybe_unused]] const ssize_t written = write(fd, text, sizeof text - 1);
        close(fd);
    });
    const std::vector<DeviceEntry> devices = ReadDevicesFile(path);
    writer.join();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].name, "press-2");
    EXPECT_EQ(devices[1].port, "49154");
}

}  // namespace
