#pragma once
// The built program with --archive, run as its own process while this process's event loop
// serves the logger simulators on 127.0.0.1.
#include <QFile>
#include <QProcess>

#include "archive/ArchiveFixture.h"
#include "records/DataSetCsvFormat.h"

class ArchiveProgramFixture : public ArchiveFixture {
protected:
    struct Outcome {
        int exitStatus = -1;
        std::string out;
        std::string err;
    };

    // The window's range and offset as the user would type them, and the archive.
    QStringList Arguments(const std::string& device = "plant-1") const
    {
        return {"--address", "127.0.0.1", "--port", QString::fromStdString(form->ed_port->Text()), "--start",
                "1.5.2010 0:0:0", "--stop", "20.5.2010 14:5:9", "--utc-offset", "0", "--archive",
                QString::fromStdString(target), "--device", QString::fromStdString(device)};
    }

    // The built program, unless `program` was given another (a wrapper that runs it).
    void Start(QProcess& program, const QStringList& arguments)
    {
        if (program.program().isEmpty())
            program.setProgram(QStringLiteral(KALVEX_CLIENT_PROGRAM));
        program.setArguments(arguments);
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // Runs the program while this process's event loop serves the simulators.
    Outcome Run(const QStringList& arguments, QProcess* prepared = nullptr)
    {
        QProcess own;
        QProcess& program = prepared ? *prepared : own;
        Start(program, arguments);
        EXPECT_TRUE(WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
        Outcome outcome;
        outcome.exitStatus = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        outcome.out = program.readAllStandardOutput().toStdString();
        outcome.err = program.readAllStandardError().toStdString();
        return outcome;
    }

    // The CSV rows of what the simulator sent in session `session`, from its `first` data set on.
    std::vector<std::string> RowsSent(const LoggerSimulator& logger, int session, size_t first = 0) const
    {
        std::vector<std::string> rows;
        const auto s = logger.sessions().value(session);
        const auto sent = logger.dataSetsFor(s.startSecs, s.stopSecs);
        for (qsizetype i = static_cast<qsizetype>(first); i < sent.size(); ++i) {
            const auto* data = reinterpret_cast<const uint8_t*>(sent[i].constData());
            rows.push_back(DataSetCsvRow(ReadLoggerDataSet(data, static_cast<size_t>(sent[i].size())), 0));
        }
        return rows;
    }

    std::string File(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<no file>";
    }

    static std::string Csv(const std::vector<std::string>& rows)
    {
        std::string text = DataSetCsvHeader();
        for (const auto& row : rows)
            text += row;
        return text;
    }

    // "D.M.Y h:m:s" of a moment, at UTC offset 0.
    static QString Text(uint32_t secs)
    {
        return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString("d.M.yyyy h:m:s");
    }
};

