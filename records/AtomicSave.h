#pragma once
// Writes a file all or nothing: into a temporary file in the target's folder, renamed over
// the target only when every byte is on disk, so a failure leaves the old file (or none).
// A target that exists and is no regular file (a device, a FIFO) is written directly.
#include <functional>
#include <string>

#include <QString>

class QIODevice;

// Calls `write` with the temporary file; `write` returns false when the device refused
// bytes. Throws std::runtime_error "Cannot save 'PATH': CAUSE" when the file cannot be
// made, written or renamed, and leaves no temporary file behind.
void SaveAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write);

// Calls `write` with the program's standard output. Throws std::runtime_error
// "Cannot write standard output: CAUSE" when it refuses bytes.
void WriteStandardOutput(const std::function<bool(QIODevice& file)>& write);

// Writes all of `bytes`; false when the device refused some.
bool WriteAll(QIODevice& device, const std::string& bytes);
