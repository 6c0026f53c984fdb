#pragma once
// Every failure of the archive: opening, a foreign or newer file, a lost connection, a write,
// a server that did not answer in time, a wait given up for a stop signal. The message is
// one line, whatever the server's or the driver's text held.
#include <stdexcept>
#include <string>

#include "platform/runtime/OneLine.h"

class ArchiveError : public std::runtime_error {
public:
    enum class Kind { Failed, TimedOut, Stopped };

    explicit ArchiveError(const std::string& message, Kind kind = Kind::Failed)
        : std::runtime_error(OneLine(message)), kind_(kind)
    {
    }
    Kind Why() const { return kind_; }

private:
    Kind kind_;
};
