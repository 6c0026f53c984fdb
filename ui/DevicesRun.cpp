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
#include "ui/CommandLineValues.h"
#include "ui/FormArchive.h"
#include "ui/Unit1.h"

struct DevicesRun::Device {
    DeviceEntry entry;
    // Only while the device downloads: its window (with its socket), its archive tie and,
    // into PostgreSQL, its own connection, so that the server stores for several at once.
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Archive> connection;
    std::unique_ptr<FormArchive> archive;
    HeadlessOutcome outcome;
    bool running = false;
    bool checkQueued = false;
    QObject context;  // owns the queued checks
};

namespace {

bool RaisedBy(const DevicesRun::Device& device, const void* sender)
{
    if (!sender)
        return false;
    if (sender == &device)
        return true;
    const TForm1* form = device.form.get();
    return form && (sender == form || sender == form->ClientSocket1.get() || sender == form->Timer1.get() ||
                    sender == form->ReceivePause.get() || sender == form->bt_connect.get());
}

}  // namespace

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
            throw UsageError(where + "expected \"name address port\", found '" + QString::fromUtf8(line).toStdString() +
                             "'.");
        DeviceEntry device{words[0], words[1], words[2]};
        const std::string nameProblem = DeviceNameProblem(device.name);
        if (!nameProblem.empty())
            throw UsageError(where + nameProblem + ".");
        const std::string addressProblem = DottedDecimalProblem(device.address);
        if (!addressProblem.empty())
            throw UsageError(where + device.address + ": " + addressProblem + ".");
        if (!ReadTcpPort(device.port))
            throw UsageError(where + "port " + device.port + ": not a TCP port (1-65535)");
        if (!names.insert(device.name).second)
            throw UsageError(where + "the device '" + device.name + "' is listed twice.");
        devices.push_back(std::move(device));
    }
    if (devices.empty())
        throw UsageError("The devices file '" + path.toStdString() + "' lists no device.");
    return devices;
}

DevicesRun::DevicesRun(const ClientOptions& options, Archive& archive, const std::vector<DeviceEntry>& devices,
                       std::ostream& summary, std::ostream& status)
    : options_(options), archive_(archive), summary_(summary), status_(status), jobs_(options.jobs),
      now_(NowLoggerSecs())
{
    for (const DeviceEntry& entry : devices) {
        archive.DeviceId(entry.name);
        auto device = std::make_unique<Device>();
        device->entry = entry;
        devices_.push_back(std::move(device));
    }
    // An error belongs to the device whose window, socket or timer raised it; only one that
    // comes from none of them counts against every running device.
    Application().SetErrorBox([this](const std::string&, const std::string& text) {
        for (auto& device : devices_) {
            if (device->running && RaisedBy(*device, Application().Sender())) {
                status_ << "error: " << device->entry.name << ": " << text << std::endl;
                device->outcome.errorReported = true;
                return;
            }
        }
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
        if (!device->running || !device->form)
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
            if (!Start(device)) {
                device.archive.reset();
                device.connection.reset();
            }
        }, &device);
        ScheduleCheck(device);
    }
    if (running_ == 0 && next_ >= devices_.size() && loop_)
        loop_->quit();
}

bool DevicesRun::Start(Device& device)
{
    device.form = std::make_unique<TForm1>();
    TForm1& form = *device.form;
    ClientOptions fields = options_;
    fields.address = device.entry.address;
    fields.port = device.entry.port;
    PrefillForm(fields, form);
    // Nothing reads the data sets back and nothing shows the log: neither is kept.
    form.KeepDataSets = false;
    form.mm_receive->SetKeepsText(false);
    Watch(device);
    try {
        Archive* archive = &archive_;
        if (archive_.Pipelined()) {
            device.connection = std::make_unique<Archive>(archive_.Target(), archive_.Opening());
            archive = device.connection.get();
        }
        device.archive = std::make_unique<FormArchive>(form, *archive, device.entry.name);
        RouteErrors(device);
        if (options_.sinceArchive) {
            const std::string warning = device.archive->StartAfterLatest(now_);
            if (!warning.empty())
                status_ << warning << std::endl;
            // A computed range that starts after its stop asks the logger for nothing.
            const std::string problem = SinceArchiveRangeProblem(form);
            if (!problem.empty()) {
                status_ << "error: " << device.entry.name << ": " << problem << std::endl;
                device.outcome.errorReported = true;
                return false;
            }
        }
        device.archive->Prepare();
    } catch (const ArchiveError& error) {
        // This device fails; the others go on.
        if (error.Why() != ArchiveError::Kind::Stopped)
            status_ << "error: " << device.entry.name << ": " << error.what() << std::endl;
        device.outcome.errorReported = true;
        return false;
    } catch (const std::exception& error) {
        status_ << "error: " << device.entry.name << ": " << error.what() << std::endl;
        device.outcome.errorReported = true;
        return false;
    }
    form.bt_connect->Click();
    return true;
}

void DevicesRun::Watch(Device& device)
{
    TForm1& form = *device.form;
    // Watched only up to the data request: every later line would have to be written out.
    form.mm_receive->OnLinesAdded = [&device](const std::string& lines) {
        if (device.outcome.dataRequested || !LinesHold(lines, "-> send LoggerDataRequest"))
            return;
        device.outcome.dataRequested = true;
        QTimer::singleShot(0, &device.context, [&device] {
            if (device.form)
                device.form->mm_receive->OnLinesAdded = nullptr;
        });
    };
    form.StatusBar1->OnTextSet = [this, &device](const std::string& text) {
        if (text == "Access Denied")
            device.outcome.accessDenied = true;
        else if (text == "Error")
            device.outcome.errorStatus = true;
        ScheduleCheck(device);
    };
    // A data set cut off by the end of the connection is data lost: that device fails.
    form.OnPacketCut = [this, &device](const std::string& what) {
        status_ << "error: " << device.entry.name << ": " << what << std::endl;
        device.outcome.errorReported = true;
    };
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
    const TForm1* form = device.form.get();
    if (device.running && form && form->bt_connect->Enabled() && !form->ClientSocket1->Active())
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
    std::string status = device.form->StatusBar1->SimpleText();
    if (status.empty())
        status = "not started";
    summary_ << device.entry.name << ": " << status << ", " << received << " data sets, " << added << " new, exit "
             << exitStatus << std::endl;
    // Everything the device held goes now; the queued work of its window goes with it.
    device.archive.reset();
    device.connection.reset();
    device.form.reset();
    StartNext();
}
