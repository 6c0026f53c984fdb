#pragma once
// Downloads from several devices at once into one archive, in one event loop: one window
// (offscreen) and one download per device, at most `jobs` at a time, one summary line each.
// A device has its window, socket and archive connection only while it downloads, and
// keeps no table of data sets, so memory follows the jobs, not the devices.
// A device that cannot be reached, or fails before its data request, is tried again after
// a delay (doubling each time) while the others go on; one cut inside its data is tried
// again from its latest archived data set; access denied and archive failures are final.
// Every try is a download row of its own.
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "cli/CommandLine.h"
#include "cli/DevicesFile.h"
#include "cli/HeadlessRun.h"

class Archive;
class FormArchive;
class TForm1;

class DevicesRun {
public:
    // Registers every device in the archive, so that an archive that cannot be written is
    // found before any connection. Throws ArchiveError.
    DevicesRun(const ClientOptions& options, Archive& archive, const std::vector<DeviceEntry>& devices,
               std::ostream& summary, std::ostream& status);
    ~DevicesRun();
    DevicesRun(const DevicesRun&) = delete;
    DevicesRun& operator=(const DevicesRun&) = delete;

    // Runs every download; 0 only if every device's download ended with status 0, else 1.
    // Into PostgreSQL each device downloads on a connection of its own, opened when it starts.
    int Run();
    // Ends the run for a stop signal: no device starts any more, the running ones end and
    // record how, and Run() returns `exitStatus`.
    void Stop(int exitStatus);

    struct Device;

private:
    void StartNext();
    // After a failed try: true when the device is tried again (it then waits for its delay).
    bool RetryLater(Device& device, int exitStatus);
    // A device cut inside its data asks, on its next try, only for what came after its
    // latest archived data set.
    void ResumeAfterArchived(Device& device);
    void Summarize(Device& device, int exitStatus);
    // Opens the device's window and archive tie, and clicks Connect; false when it cannot
    // start (the device has failed).
    bool Start(Device& device);
    void Watch(Device& device);
    void ScheduleCheck(Device& device);
    void Check(Device& device);
    void RouteErrors(Device& device);
    void Finish(Device& device);
    void Finished(Device& device, int exitStatus);
    void EndUnanswered();

    std::vector<std::unique_ptr<Device>> devices_;
    const ClientOptions options_;
    Archive& archive_;
    std::ostream& summary_;
    std::ostream& status_;
    const int jobs_;
    const uint32_t now_;  // logger seconds when the run began: --since-archive starts at or before it
    std::deque<Device*> ready_;  // devices to start, in the file's order, retries behind
    int running_ = 0;
    int waiting_ = 0;  // devices waiting for their retry's delay
    bool failed_ = false;
    int stopStatus_ = 0;
    class QEventLoop* loop_ = nullptr;
};

// --devices: reads the file, opens the archive and runs every device's download. Returns
// the exit status; the summary lines go to `summary`, messages to `status`. While it runs,
// `onStop` ends it for a stop signal.
int RunDevices(const ClientOptions& options, std::ostream& summary, std::ostream& status,
               std::function<void(int exitStatus)>& onStop);
