#pragma once
// Every failure of the archive: opening, a foreign or newer file, a lost connection, a write.
#include <stdexcept>
#include <string>

class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const std::string& message) : std::runtime_error(message) {}
};
