#include "ui/DevicesRun.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <ostream>
#include <set>
#include <stdexcept>

#include "archive/Archive.h"
#include "platform/components/Application.h"
#include "platform/components/ClientSocket.h"
#include "ui/ArchiveCommands.h"
#include "ui/FormArchive.h"
#include "ui/Unit1.h"

struct DevicesRun::Device {
    DeviceEntry entry;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<FormArchive> archive;
    HeadlessOutcome outcome;
    bool running = false;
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
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const std::string where = path.toStdString() + ":" + std::to_string(lineNumber) + ": ";
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != 3)
            throw std::runtime_error(where + "expected \"name address port\", found '" + line.toStdString() + "'.");
        DeviceEntry device{words[0].toStdString(), words[1].toStdString(), words[2].toStdString()};
        uint32_t address = 0;
        if (!ParseIPv4Address(device.address, address))
            throw std::runtime_error(where + "'" + device.address + "' is not an IPv4 address.");
        bool ok = false;
        const int port = words[2].toInt(&ok);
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
    : summary_(summary), status_(status), jobs_(options.jobs)
{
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
        if (options.sinceArchive)
            device->archive->StartAfterLatest();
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
    return failed_ ? 1 : 0;
}

void DevicesRun::StartNext()
{
    while (running_ < jobs_ && next_ < devices_.size()) {
        Device& device = *devices_[next_++];
        device.running = true;
        ++running_;
        Application().Deliver([&device] {
            device.archive->Prepare();
            device.form->bt_connect->Click();
        });
        ScheduleCheck(device);
    }
    if (running_ == 0 && finished_ == static_cast<int>(devices_.size()) && loop_)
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
    --running_;
    ++finished_;
    const std::string statusText = device.form->StatusBar1->SimpleText();
    int exitStatus = HeadlessExitStatus(device.outcome);
    try {
        device.archive->Finish(HeadlessEnding(statusText, exitStatus));
    } catch (const std::exception& error) {
        status_ << "error: " << error.what() << std::endl;
        exitStatus = 1;
    }
    if (device.archive->Recorder().Failed())
        exitStatus = 1;
    if (exitStatus != 0)
        failed_ = true;
    const ArchiveRecorder& recorder = device.archive->Recorder();
    summary_ << device.entry.name << ": " << statusText << ", " << recorder.Received() << " data sets, "
             << recorder.Added() << " new, exit " << exitStatus << std::endl;
    StartNext();
}
