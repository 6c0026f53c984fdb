#pragma once
// A real TForm1 on the offscreen platform, an error-box recorder, a fixed clock, and a
// logger simulator on 127.0.0.1. Tests never connect with the window's default address.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/components/Application.h"
#include "platform/runtime/Clock.h"
#include "simulator/lib/LoggerSimulator.h"
#include "support/TextLines.h"
#include "ui/Unit1.h"

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockSource([] { return TSystemTime{2010, 5, 20, 14, 5, 9, 0}; });
        Application().SetErrorBox([this](const std::string&, const std::string& text) { errors.push_back(text); });
        form = std::make_unique<TForm1>();
        form->ed_ip->SetText("127.0.0.1");
        // The logger's records lie in May 2010; ask for the whole month at UTC offset 0.
        form->ed_utcoffset->SetText("0");
        form->Timer1->SetInterval(2000);
    }

    void TearDown() override
    {
        form.reset();
        simulator.reset();
        Application().SetErrorBox({});
        SetClockSource({});
    }

    // 1 May 2010 00:00:00 UTC: the default start of the window under the fixed clock.
    static constexpr quint32 May2010 = 1272672000;

    // A logger whose records lie inside the window's default range.
    static SimulatorOptions Logger(quint32 records = 2, int checkRounds = 2)
    {
        SimulatorOptions options;
        options.firstRecordSecs = May2010 + 3600;
        options.recordIntervalSecs = 61;
        options.recordCount = records;
        options.checkRounds = checkRounds;
        return options;
    }

    // Starts a simulator on a free loopback port and points the window at it.
    // A loopback port where nothing listens: a connection to it is refused.
    static quint16 RefusingPort()
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return probe.serverPort();  // closed again when the probe goes
    }

    // A fresh simulator with `logger`, or, for none, the port set to `refusingPort`.
    void StartSimulatorOrRefuse(const std::optional<SimulatorOptions>& logger, quint16 refusingPort)
    {
        simulator.reset();
        if (logger)
            StartSimulator(*logger);
        else
            form->ed_port->SetText(std::to_string(refusingPort));
    }

    LoggerSimulator& StartSimulator(SimulatorOptions options)
    {
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        simulator = std::make_unique<LoggerSimulator>(options);
        EXPECT_TRUE(simulator->start());
        form->ed_port->SetText(std::to_string(simulator->port()));
        return *simulator;
    }

    // Processes events until the condition holds or `ms` pass; true when it holds.
    static bool WaitUntil(const std::function<bool()>& condition, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // Lets the event loop run for `ms` whatever happens.
    static void Pump(int ms)
    {
        WaitUntil([] { return false; }, ms);
    }

    bool DownloadEnded() const
    {
        return form->bt_connect->Enabled() && !form->Timer1->Enabled() && !form->ClientSocket1->Active();
    }

    // Clicks Connect and waits until the download has ended.
    void Download()
    {
        form->bt_connect->Click();
        ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); })) << "download did not end";
    }

    std::vector<std::string> LogLines() const { return SplitLines(form->mm_receive->Text()); }

    std::string Status() const { return form->StatusBar1->SimpleText(); }

    std::unique_ptr<LoggerSimulator> simulator;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> errors;
};
