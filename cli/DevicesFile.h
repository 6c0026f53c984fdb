#pragma once
// The devices file of --devices: one "name address port" a line.
#include <string>
#include <vector>

#include <QString>

struct DeviceEntry {
    std::string name;  // as the archive stores it
    std::string address;
    std::string port;
};

// The largest devices file read: far more devices than one run could download.
constexpr qint64 MaxDevicesFileBytes = 16 * 1024 * 1024;

// The devices of a file: one "name address port" a line, the three separated by any blanks
// (spaces, tabs); blank lines and lines starting with '#' are skipped, as is a byte-order
// mark before the first line. Throws UsageError naming the file and line of the first fault
// (a line of other than three words, a name that is not UTF-8 or too long, an address that
// is not plain dotted decimal, a port that is not 1..65535, a name twice as the archive
// stores it, no device at all); std::runtime_error when the file cannot be read (within
// InputFile's wait for a FIFO or pipe).
std::vector<DeviceEntry> ReadDevicesFile(const QString& path);
