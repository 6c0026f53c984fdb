#pragma once
// The window against a misbehaving logger or bad field texts: what every fault must end
// in, and the data sets the log must hold afterwards.
#include <QByteArray>
#include <QList>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "download/LogLines.h"
#include "protocol/LoggerTime.h"
#include "support/FormFixture.h"

class FaultFixture : public FormFixture {
protected:
    using Block = std::vector<std::string>;

    void SetUp() override
    {
        FormFixture::SetUp();
        form->StatusBar1->OnTextSet = [this](const std::string& text) { statuses.push_back(text); };
        form->Show();
    }

    // A click as the user makes it: a disabled button takes none.
    void UserClicksConnect()
    {
        QTest::mouseClick(qobject_cast<QPushButton*>(form->bt_connect->Widget()), Qt::LeftButton);
    }

    // Every way a download ends: the final status, the button enabled, the timer stopped,
    // the socket closed; and it stays so for longer than a no-answer interval, so that no
    // timer or late socket event of the ended download changes anything afterwards.
    void ExpectEndedAndStaysEnded(const std::string& status)
    {
        ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); })) << "the download did not end";
        EXPECT_EQ(Status(), status);
        const size_t statusCount = statuses.size();
        Pump(form->Timer1->Interval() + 100);
        EXPECT_TRUE(DownloadEnded());
        EXPECT_EQ(statuses.size(), statusCount) << "status after the end: " << statuses.back();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    bool StatusWasShown(const std::string& status) const
    {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    // The log's data sets: each "-> receive LoggerDataSet" with the seventeen lines after it.
    std::vector<Block> LoggedDataSets() const
    {
        const auto lines = LogLines();
        std::vector<Block> blocks;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == "-> receive LoggerDataSet")
                blocks.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                    lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), i + 18)));
        return blocks;
    }

    // What the log must show for data sets as the logger sent them (UTC offset 0).
    static std::vector<Block> Blocks(const QList<QByteArray>& dataSets)
    {
        std::vector<Block> blocks;
        for (const QByteArray& bytes : dataSets) {
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
            const LoggerDataSet dataSet = ReadLoggerDataSet(data, static_cast<size_t>(bytes.size()));
            Block block{"-> receive LoggerDataSet"};
            AppendDataSetValueLines(dataSet, DisplayTime(dataSet.TimeSecs, 0), block);
            block.emplace_back();
            blocks.push_back(block);
        }
        return blocks;
    }

    // The data sets the simulator sends for the request of its latest connection.
    QList<QByteArray> DataSetsOfTheRequest() const
    {
        const auto sessions = simulator->sessions();
        if (sessions.isEmpty())
            return {};
        return simulator->dataSetsFor(sessions.back().startSecs, sessions.back().stopSecs);
    }

    std::string Problems() const { return simulator->problems().join("; ").toStdString(); }

    std::vector<std::string> statuses;  // every status text set, in order
};

// A logger packet of `size` bytes: the header with `type` and `packetLength`, the rest `fill`.
inline QByteArray RawPacket(uint16_t type, uint16_t packetLength, int size, char fill = '\x5A')
{
    QByteArray bytes(size, fill);
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    WriteU16(data, 0, 0x1234);
    WriteU16(data, 2, 0x5678);
    WriteU16(data, 4, type);
    WriteU16(data, 6, packetLength);
    return bytes;
}
