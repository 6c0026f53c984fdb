#include "cli/DevicesRun.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "archive/Archive.h"
#include "archive/ArchiveWaits.h"
#include "download/RequestRange.h"
#include "platform/components/Application.h"
#include "platform/runtime/OneLine.h"
#include "platform/runtime/ProgramSettings.h"
#include "platform/runtime/StopRequest.h"
#include "cli/ArchiveCommands.h"
#include "cli/CommandLineValues.h"
#include "ui/FormArchive.h"
#include "ui/Unit1.h"

struct DevicesRun::Device {
    DeviceEntry entry;
    // Only while the device downloads: its window (with its socket), its archive tie and,
    // into PostgreSQL, its own connection, so that the server stores for several at once.
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Archive> connection;
    std::unique_ptr<FormArchive> archive;
    HeadlessOutcome outcome;  // of the current try
    int tries = 0;
    int64_t received = 0;  // over every try
    int64_t added = 0;
    uint64_t cutShort = 0;  // data sets the logger sent short, over every try
    bool resume = false;  // the last try was cut inside its data
    std::string lastStatus;
    std::string sinceArchiveNote;  // where --since-archive started a device with nothing archived
    int lastExitStatus = 0;
    std::unique_ptr<QTimer> retry;  // while waiting for the next try
    bool running = false;
    bool checkQueued = false;
    // Its end waits for the server's last answers, with the ending and status to record.
    bool finishing = false;
    std::string ending;
    int exitStatus = 0;
    QObject context;  // owns the queued checks
};

DevicesRun::DevicesRun(const ClientOptions& options, Archive& archive, const std::vector<DeviceEntry>& devices,
                       std::ostream& summary, std::ostream& status)
    : options_(options), archive_(archive), summary_(summary), status_(status), jobs_(options.jobs),
      now_(NowLoggerSecs())
{
    for (const DeviceEntry& entry : devices) {
        archive.DeviceId(entry.name);
        auto device = std::make_unique<Device>();
        device->entry = entry;
        ready_.push_back(device.get());
        devices_.push_back(std::move(device));
    }
    // A device's window takes its own failures (Watch); one that comes from none of them
    // counts against every running device.
    Application().SetErrorBox([this](const std::string&, const std::string& text) {
        status_ << "error: " << OneLine(text) << std::endl;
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
    EndUnanswered();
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
    // No device starts any more, nor is tried again; the running ones end now and record how.
    for (Device* device : ready_)
        if (device->tries > 0)
            Summarize(*device, device->lastExitStatus);
    ready_.clear();
    for (auto& device : devices_) {
        if (device->retry && device->retry->isActive()) {
            device->retry->stop();
            --waiting_;
            Summarize(*device, device->lastExitStatus);
        }
        if (!device->running || !device->form)
            continue;
        // Said as a stop: a data set cut off by closing now is no fault of the logger's.
        device->outcome.stopped = true;
        device->form->CloseConnection(DownloadEnding::StoppedByUser);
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
    while (running_ < jobs_ && !ready_.empty()) {
        Device& device = *ready_.front();
        ready_.pop_front();
        device.running = true;
        device.outcome = HeadlessOutcome();
        ++device.tries;
        ++running_;
        Application().Deliver([this, &device] {
            if (!Start(device)) {
                device.archive.reset();
                device.connection.reset();
            }
        }, &device);
        ScheduleCheck(device);
    }
    if (running_ == 0 && ready_.empty() && waiting_ == 0 && loop_)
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
            std::string warning;
            const std::string problem = device.archive->StartSinceArchive(now_, warning);
            if (!warning.empty())
                status_ << warning << std::endl;
            if (device.sinceArchiveNote.empty())
                device.sinceArchiveNote = device.archive->SinceArchiveNote();
            if (!problem.empty()) {
                status_ << "error: " << device.entry.name << ": " << problem << std::endl;
                device.outcome.errorReported = true;
                return false;
            }
        } else if (device.resume) {
            ResumeAfterArchived(device);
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
    // The device's own failures, its download's steps and its end.
    form.OnError = [this, &device](const std::string& text) {
        status_ << "error: " << device.entry.name << ": " << OneLine(text) << std::endl;
        device.outcome.errorReported = true;
    };
    LoggerDownload* download = form.Download1.get();
    QObject::connect(download, &LoggerDownload::dataRequested, &device.context,
                     [&device] { device.outcome.dataRequested = true; });
    QObject::connect(download, &LoggerDownload::ended, &device.context, [this, &device](const DownloadEnd& end) {
        device.outcome.accessDenied = end.ending == DownloadEnding::AccessDenied;
        device.outcome.errorStatus = end.SocketFailedSilently();
        ScheduleCheck(device);
    });
    // A data set cut off by the end of the connection is data lost: that device fails.
    form.OnPacketCut = [this, &device](const std::string& what) {
        if (device.outcome.stopped)
            return;
        status_ << "error: " << device.entry.name << ": " << what << std::endl;
        device.outcome.errorReported = true;
    };
    // So is one sent short, though its download goes on.
    form.OnDataSetCutShort = [this, &device](const std::string& what) {
        status_ << "error: " << device.entry.name << ": " << what << std::endl;
        ++device.outcome.dataSetsCutShort;
        ++device.cutShort;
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
    // Never asked (its start failed), or over.
    if (device.running && form && !form->Download1->Running())
        Finish(device);
}

void DevicesRun::Finish(Device& device)
{
    device.running = false;
    const int exitStatus = device.outcome.stopped ? stopStatus_ : HeadlessExitStatus(device.outcome);
    if (!device.archive) {
        Finished(device, 1);
        return;
    }
    // The other devices go on while the server answers this one's last commits. The end
    // is taken up on the event loop, out of the archive's own call that reports it.
    device.finishing = true;
    device.ending = HeadlessEnding(device.form->StatusBar1->SimpleText(), exitStatus);
    device.exitStatus = exitStatus;
    device.archive->FinishLater(device.ending, [this, &device] {
        QTimer::singleShot(0, &device.context, [this, &device] {
            device.finishing = false;
            Finished(device, device.exitStatus);
        });
    });
}

void DevicesRun::EndUnanswered()
{
    // A stop quits the event loop before every server has answered: those devices wait
    // here, each within the stop's grace, and have their end recorded and summed up.
    for (auto& device : devices_) {
        if (!device->finishing)
            continue;
        device->finishing = false;
        try {
            device->archive->Finish(device->ending);
        } catch (const ArchiveError& error) {
            if (error.Why() != ArchiveError::Kind::Stopped)
                status_ << "error: " << device->entry.name << ": " << error.what() << std::endl;
        }
        Finished(*device, device->exitStatus);
    }
}

void DevicesRun::Finished(Device& device, int exitStatus)
{
    --running_;
    bool archiveHeld = false;
    if (device.archive) {
        const ArchiveRecorder& recorder = device.archive->Recorder();
        // A stop that cut the commits short is the stop's, not the archive's failure.
        if (recorder.Failed() && !device.outcome.stopped)
            exitStatus = 1;
        archiveHeld = !recorder.Failed();
        device.received += recorder.Received();
        device.added += recorder.Added();
        const std::string notRecorded = EndNotRecordedLine(recorder, device.entry.name);
        if (!notRecorded.empty())
            status_ << notRecorded << std::endl;
    }
    device.lastStatus = device.outcome.stopped ? "stopped by a signal" : device.form->StatusBar1->SimpleText();
    if (device.lastStatus.empty())
        device.lastStatus = "not started";
    device.lastExitStatus = exitStatus;
    // Everything the device held goes now; the queued work of its window goes with it.
    device.archive.reset();
    device.connection.reset();
    device.form.reset();
    // A failure of the archive, or one before the device was asked, is not the device's
    // to try again.
    if (!archiveHeld || !RetryLater(device, exitStatus))
        Summarize(device, exitStatus);
    StartNext();
}

bool DevicesRun::RetryLater(Device& device, int exitStatus)
{
    const HeadlessOutcome& outcome = device.outcome;
    // A try from the latest archived data set would not ask again for one sent short.
    HeadlessOutcome otherwise = outcome;
    otherwise.dataSetsCutShort = 0;
    if (exitStatus == 0 || HeadlessExitStatus(otherwise) == 0 || outcome.accessDenied || outcome.stopped ||
        stopStatus_ != 0 || device.tries > options_.retries)
        return false;
    device.resume = outcome.dataRequested;
    // Doubling from the first delay, within a day.
    int64_t delayMs = options_.retryDelayMs;
    for (int i = 1; i < device.tries && delayMs < 86400000; ++i)
        delayMs *= 2;
    delayMs = std::min<int64_t>(delayMs, 86400000);
    status_ << "status: " << device.entry.name << ": " << device.lastStatus << ", try " << device.tries + 1
            << " of " << options_.retries + 1 << " in " << QString::number(delayMs / 1000.0).toStdString() << " s"
            << (device.resume ? ", from its latest archived data set" : "") << std::endl;
    device.retry = std::make_unique<QTimer>();
    device.retry->setSingleShot(true);
    QObject::connect(device.retry.get(), &QTimer::timeout, &device.context, [this, &device] {
        --waiting_;
        ready_.push_back(&device);
        StartNext();
    });
    ++waiting_;
    device.retry->start(static_cast<int>(delayMs));
    return true;
}

void DevicesRun::ResumeAfterArchived(Device& device)
{
    // Only forward: data sets before the range's start were never asked for.
    const RequestRange range = ReadRequestRange(*device.form);
    Archive& archive = device.connection ? *device.connection : archive_;
    const auto latest = archive.LastRecordSecs(device.archive->DeviceId(), std::min(range.stopSecs, now_));
    if (latest && *latest > range.startSecs)
        SetStartFields(*device.form, *latest);
}

void DevicesRun::Summarize(Device& device, int exitStatus)
{
    // A data set lost on an earlier try is not made good by a later one.
    if (device.cutShort > 0 && exitStatus == 0)
        exitStatus = 1;
    if (exitStatus != 0)
        failed_ = true;
    summary_ << device.entry.name << ": " << device.lastStatus << ", " << device.received << " data sets, "
             << device.added << " new, ";
    if (device.cutShort > 0)
        summary_ << device.cutShort << " cut short, ";
    summary_ << device.tries << (device.tries == 1 ? " try" : " tries") << ", exit " << exitStatus
             << (device.sinceArchiveNote.empty() ? "" : "; ") << device.sinceArchiveNote << std::endl;
}

int RunDevices(const ClientOptions& options, std::ostream& summary, std::ostream& status,
               std::function<void(int exitStatus)>& onStop)
{
    try {
        const auto devices = ReadDevicesFile(QString::fromStdString(*options.devicesFile));
        const auto archive = OpenArchive(options);
        DevicesRun run(options, *archive, devices, summary, status);
        onStop = [&run](int exitStatus) { run.Stop(exitStatus); };
        const int exitStatus = run.Run();
        onStop = nullptr;
        return exitStatus;
    } catch (const UsageError& error) {
        onStop = nullptr;
        status << ProgramCommand << ": " << error.what() << "\n";
        return UsageErrorStatus;
    } catch (const std::exception& error) {
        onStop = nullptr;
        if (RequestedStop() != 0)
            return RequestedStop();
        status << "error: " << error.what() << "\n";
        return 1;
    }
}
