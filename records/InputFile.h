#pragma once
// A file the user names (on the command line, in a devices file, in a dialog), read once
// from its start to its end. A regular file is read as it is; anything else (a FIFO, a
// pipe such as the shell's <(...), a terminal) is read on a thread of its own, so that a
// writer that never comes, or stops writing, ends in a clear error after a bounded wait
// instead of a hang. During that wait a stop signal ends the program at once: nothing has
// been written yet when input files are read.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// How long a FIFO or pipe may give nothing before it is given up.
constexpr int InputQuietLimitMs = 10000;

class InputFile {
public:
    // Throws std::runtime_error with the system's cause ("No such file or directory") when a
    // regular file cannot be opened; for anything else such an error comes with the first Read.
    explicit InputFile(const QString& path, int quietLimitMs = InputQuietLimitMs);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes into `data`; 0 at the end. Throws std::runtime_error with the
    // system's cause, or "nothing came from it for 10 s".
    size_t Read(char* data, size_t size);

private:
    struct Pipe;
    // The thread's side: reads `path` into `pipe` until its end.
    static void ReadOnItsOwn(const std::shared_ptr<Pipe>& pipe, const std::string& path);

    QFile file_;
    std::shared_ptr<Pipe> pipe_;
    const int quietLimitMs_;
};

// The whole file; one of more than `maxBytes` is refused ("larger than 1024 KiB"). Throws
// std::runtime_error as InputFile does.
QByteArray ReadInputFile(const QString& path, qint64 maxBytes, int quietLimitMs = InputQuietLimitMs);

// `text` without the UTF-8 byte-order mark that an editor may have put before it.
std::string_view WithoutByteOrderMark(std::string_view text);
