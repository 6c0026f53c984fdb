#pragma once
// Downloads from several devices at once into one archive, in one event loop: one window
// (offscreen) and one download per device, at most `jobs` at a time, one summary line each.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "ui/CommandLine.h"
#include "ui/HeadlessRun.h"

class Archive;
class FormArchive;
class TForm1;

struct DeviceEntry {
    std::string name;
    std::string address;
    std::string port;
};

// The devices of a file: one "name address port" a line; blank lines and lines starting
// with '#' are skipped. Throws std::runtime_error naming the file and line of the first
// fault (a line of other than three words, a name that is not UTF-8 or too long, an address
// that is not IPv4, a port that is not 1..65535, a name twice, no device at all).
std::vector<DeviceEntry> ReadDevicesFile(const QString& path);

class DevicesRun {
public:
    // Opens a window per device and registers every device in the archive, so that an
    // archive that cannot be written is found before any connection. With --since-archive,
    // each device's start fields are set from the archive. Throws ArchiveError.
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

private:
    struct Device;
    void StartNext();
    void ScheduleCheck(Device& device);
    void Check(Device& device);
    void RouteErrors(Device& device);
    void Finish(Device& device);
    void Finished(Device& device, int exitStatus);

    std::vector<std::unique_ptr<Device>> devices_;
    Archive& archive_;
    std::ostream& summary_;
    std::ostream& status_;
    const int jobs_;
    size_t next_ = 0;
    int running_ = 0;
    int finished_ = 0;
    bool failed_ = false;
    int stopStatus_ = 0;
    class QEventLoop* loop_ = nullptr;
};
