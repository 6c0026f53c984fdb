#include "ui/DevicesRun.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <ostream>
#include <set>
#include <stdexcept>

#include "archive/Archive.h"
#include "archive/ArchiveWaits.h"
#include "platform/components/Application.h"
#include "platform/components/ClientSocket.h"
#include "ui/ArchiveCommands.h"
#include "ui/FormArchive.h"
#include "ui/Unit1.h"

struct DevicesRun::Device {
    DeviceEntry entry;
    std::unique_ptr<TForm1> form;
    // PostgreSQL: the device's own connection while it downloads, so that the server
    // stores for several devices at once.
    std::unique_ptr<Archive> connection;
    std::unique_ptr<FormArchive> archive;
    HeadlessOutcome outcome;
    bool running = false;
    bool refused = false;  // not started: its range is empty
    bool checkQueued = false;
    QObject context;  // owns the queued checks
};

std::vector<DeviceEntry> ReadDevicesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("Cannot read the devices file '" + path.toStdString() + "': " +
                                 file.errorString().toStdString() + ".");
    std::vector<DeviceEntry> devices;
    std::set<std::string> names;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // Bytes, not text: a name that is not UTF-8 is refused, never made another name.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const std::string where = path.toStdString() + ":" + std::to_string(lineNumber) + ": ";
        std::vector<std::string> words;
        for (const QByteArray& word : line.split(' '))
            if (!word.isEmpty())
                words.push_back(word.toStdString());
        if (words.size() != 3)
            throw std::runtime_error(where + "expected \"name address port\", found '" +
                                     QString::fromUtf8(line).toStdString() + "'.");
        DeviceEntry device{words[0], words[1], words[2]};
        const std::string nameProblem = DeviceNameProblem(device.name);
        if (!nameProblem.empty())
            throw std::runtime_error(where + nameProblem + ".");
        uint32_t address = 0;
        if (!ParseIPv4Address(device.address, address))
            throw std::runtime_error(where + "'" + device.address + "' is not an IPv4 address.");
        bool ok = false;
        const int port = QString::fromStdString(device.port).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw std::runtime_error(where + "'" + device.port + "' is not a port (1 to 65535).");
        if (!names.insert(device.name).second)
            throw std::runtime_error(where + "the device '" + device.name + "' is listed twice.");
        devices.push_back(std::move(device));
    }
    if (devices.empty())
        throw std::runtime_error("The devices file '" + path.toStdString() + "' lists no device.");
    return devices;
}

DevicesRun::DevicesRun(const ClientOptions& options, Archive& archive, const std::vector<DeviceEntry>& devices,
                       std::ostream& summary, std::ostream& status)
    : archive_(archive), summary_(summary), status_(status), jobs_(options.jobs)
{
    const uint32_t now = NowLoggerSecs();
    for (const DeviceEntry& entry : devices) {
        auto device = std::make_unique<Device>();
        device->entry = entry;
        device->form = std::make_unique<TForm1>();
        TForm1& form = *device->form;
        // The log refers to the table's rows and, unseen, never writes their lines.
        ClientOptions fields = options;
        fields.address = entry.address;
        fields.port = entry.port;
        PrefillForm(fields, form);
        device->archive = std::make_unique<FormArchive>(form, archive, entry.name);
        RouteErrors(*device);
        if (options.sinceArchive) {
            const std::string warning = device->archive->StartAfterLatest(now);
            if (!warning.empty())
                status_ << warning << std::endl;
            // A computed range that starts after its stop asks the logger for nothing.
            const std::string problem = SinceArchiveRangeProblem(form);
            if (!problem.empty()) {
                status_ << "error: " << entry.name << ": " << problem << std::endl;
                device->refused = true;
                device->outcome.errorReported = true;
            }
        }
        Device& ref = *device;
        // Watched only up to the data request: every later line would have to be written out.
        form.mm_receive->OnLinesAdded = [&ref](const std::string& lines) {
            if (ref.outcome.dataRequested || !LinesHold(lines, "-> send LoggerDataRequest"))
                return;
            ref.outcome.dataRequested = true;
            QTimer::singleShot(0, &ref.context, [&ref] { ref.form->mm_receive->OnLinesAdded = nullptr; });
        };
        form.StatusBar1->OnTextSet = [this, &ref](const std::string& text) {
            if (text == "Access Denied")
                ref.outcome.accessDenied = true;
            else if (text == "Error")
                ref.outcome.errorStatus = true;
            ScheduleCheck(ref);
        };
        // A data set cut off by the end of the connection is data lost: that device fails.
        form.OnPacketCut = [this, &ref](const std::string& what) {
            status_ << "error: " << ref.entry.name << ": " << what << std::endl;
            ref.outcome.errorReported = true;
        };
        devices_.push_back(std::move(device));
    }
    // An error message cannot be told to one device: it counts against every running one.
    Application().SetErrorBox([this](const std::string&, const std::string& text) {
        status_ << "error: " << text << std::endl;
        for (auto& device : devices_)
            if (device->running)
                device->outcome.errorReported = true;
    });
}

DevicesRun::~DevicesRun()
{
    Application().SetErrorBox({});
}

int DevicesRun::Run()
{
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(0, &loop, [this] { StartNext(); });
    loop.exec();
    loop_ = nullptr;
    summary_.flush();
    if (stopStatus_ != 0)
        return stopStatus_;
    return failed_ ? 1 : 0;
}

void DevicesRun::RouteErrors(Device& device)
{
    // An archive failure belongs to its device alone.
    device.archive->SetOnError([this, &device](const ArchiveError& error) {
        if (error.Why() != ArchiveError::Kind::Stopped)
            status_ << "error: " << device.entry.name << ": " << error.what() << std::endl;
        device.outcome.errorReported = true;
    });
}

void DevicesRun::Stop(int exitStatus)
{
    if (stopStatus_ == 0)
        stopStatus_ = exitStatus;
    // No device starts any more; the running ones end now and record how.
    next_ = devices_.size();
    for (auto& device : devices_) {
        if (!device->running)
            continue;
        device->form->ClientSocket1->SetActive(false);
        ScheduleCheck(*device);
    }
    if (running_ == 0 && loop_)
        loop_->quit();
    // Answers still owed by a server are not waited for past the grace a stop leaves; what
    // is left is ended as the devices are released.
    if (loop_)
        QTimer::singleShot(StopGraceMs, loop_, [this] {
            if (loop_)
                loop_->quit();
        });
}

void DevicesRun::StartNext()
{
    while (running_ < jobs_ && next_ < devices_.size()) {
        Device& device = *devices_[next_++];
        device.running = true;
        ++running_;
        Application().Deliver([this, &device] {
            if (device.refused)
                return;
            try {
                if (archive_.Pipelined()) {
                    // The hooks of the one registered at the start go before the new ones come.
                    device.archive.reset();
                    device.connection = std::make_unique<Archive>(archive_.Target(), archive_.Opening());
                    device.archive = std::make_unique<FormArchive>(*device.form, *device.connection, device.entry.name);
                    RouteErrors(device);
                }
                device.archive->Prepare();
            } catch (const ArchiveError& error) {
                // This device fails; the others go on.
                if (error.Why() != ArchiveError::Kind::Stopped)
                    status_ << "error: " << device.entry.name << ": " << error.what() << std::endl;
                device.outcome.errorReported = true;
                device.archive.reset();
                return;
            }
            device.form->bt_connect->Click();
        });
        ScheduleCheck(device);
    }
    if (running_ == 0 && next_ >= devices_.size() && loop_)
        loop_->quit();
}

void DevicesRun::ScheduleCheck(Device& device)
{
    if (device.checkQueued)
        return;
    device.checkQueued = true;
    QTimer::singleShot(0, &device.context, [this, &device] {
        device.checkQueued = false;
        Check(device);
    });
}

void DevicesRun::Check(Device& device)
{
    const TForm1& form = *device.form;
    if (device.running && form.bt_connect->Enabled() && !form.ClientSocket1->Active())
        Finish(device);
}

void DevicesRun::Finish(Device& device)
{
    device.running = false;
    const int exitStatus = HeadlessExitStatus(device.outcome);
    if (!device.archive) {
        Finished(device, 1);
        return;
    }
    // The other devices go on while the server answers this one's last commits. The end
    // is taken up on the event loop, out of the archive's own call that reports it.
    device.archive->FinishLater(HeadlessEnding(device.form->StatusBar1->SimpleText(), exitStatus),
                                [this, &device, exitStatus] {
                                    QTimer::singleShot(0, &device.context,
                                                       [this, &device, exitStatus] { Finished(device, exitStatus); });
                                });
}

void DevicesRun::Finished(Device& device, int exitStatus)
{
    --running_;
    ++finished_;
    int64_t received = 0;
    int64_t added = 0;
    if (device.archive) {
        const ArchiveRecorder& recorder = device.archive->Recorder();
        if (recorder.Failed())
            exitStatus = 1;
        received = recorder.Received();
        added = recorder.Added();
    }
    if (exitStatus != 0)
        failed_ = true;
    // A device that never connected has no status of its own.
    const std::string status = device.form->StatusBar1->SimpleText();
    summary_ << device.entry.name << ": " << (status.empty() ? "not started" : status) << ", " << received
             << " data sets, " << added << " new, exit " << exitStatus << std::endl;
    if (device.connection) {
        device.archive.reset();
        device.connection.reset();
    }
    StartNext();
}
