/*
 * Reads an input in blocks, be it a file or something that may keep its reader waiting, such as a
 * named pipe. A file is read directly; for the rest, a detached thread reads ahead into a Pipe
 * shared with the InputFile, and Read takes from it with a limit on the wait. Read returns 0 at
 * the end and throws on failure or silence. ReadInputFile calls it until that 0 and holds the
 * whole to a maximum size.
 */
#include "records/InputFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/runtime/StopRequest.h"

namespace {

// What the reading thread may hold ahead of the reader.
constexpr size_t MaxQueuedBytes = 4 * 1024 * 1024;
constexpr size_t ChunkBytes = 64 * 1024;

std::string SecondsText(int ms)
{
    return QString::number(ms / 1000.0).toStdString() + " s";
}

}  // namespace

// Shared by the reader and the reading thread, which may outlive the reader while it waits
// for a writer that never comes.
struct InputFile::Pipe {
    // Guards all the members below. The one condition serves both sides: the reader waits for
    // bytes or an end, the thread for room or for being abandoned.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> chunks;
    // The bytes now in chunks; it has to change together with them, as the thread's wait for room
    // goes by it.
    size_t queued = 0;
    bool ended = false;
    bool abandoned = false;
    // Set only when opening failed, so no chunks are ever waiting beside it.
    std::string error;
};

// A stream buffer's read returns what one system read gave, so a writer that writes a
// little at a time is seen as it writes, not only once a whole block is full.
void InputFile::ReadOnItsOwn(const std::shared_ptr<Pipe>& pipe, const std::string& path)
{
    std::filebuf file;
    // Cleared so that a cause left by an earlier call is not reported as this one's.
    errno = 0;
    // Opening a named pipe waits until a writer opens it too, which is why it is done on this
    // thread and with no lock held.
    if (!file.open(std::filesystem::u8path(path), std::ios::in | std::ios::binary)) {
        const int cause = errno;
        std::lock_guard<std::mutex> lock(pipe->mutex);
        pipe->error = cause != 0 ? std::generic_category().message(cause) : "cannot be opened";
        pipe->changed.notify_all();
        return;
    }
    std::vector<char> chunk(ChunkBytes);
    // sgetc waits for data without consuming it. After that in_avail counts what is already
    // buffered, and asking sgetn for no more than that keeps it from waiting for a full chunk.
    while (file.sgetc() != std::filebuf::traits_type::eof()) {
        const std::streamsize available = std::max<std::streamsize>(1, file.in_avail());
        const std::streamsize got =
            file.sgetn(chunk.data(), std::min<std::streamsize>(available, static_cast<std::streamsize>(chunk.size())));
        // Locked only after the read, so a slow writer never keeps the reader from the queue.
        std::unique_lock<std::mutex> lock(pipe->mutex);
        // Room is tested before the chunk is added, so the queue may pass the limit by less than
        // one chunk.
        pipe->changed.wait(lock, [&] { return pipe->abandoned || pipe->queued < MaxQueuedBytes; });
        if (pipe->abandoned)
            return;
        pipe->chunks.emplace_back(chunk.data(), static_cast<size_t>(got));
        pipe->queued += static_cast<size_t>(got);
        pipe->changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(pipe->mutex);
    // Chunks may still be queued now; Read hands them out before it reports the end.
    pipe->ended = true;
    pipe->changed.notify_all();
}

InputFile::InputFile(const QString& path, int quietLimitMs) : file_(path), quietLimitMs_(quietLimitMs)
{
    const QFileInfo info(path);
    // A path that does not exist goes this way too, so that the failed open gives the reason at
    // once.
    if (!info.exists() || info.isFile() || info.isDir()) {
        if (!file_.open(QIODevice::ReadOnly))
            throw std::runtime_error(file_.errorString().toStdString());
        return;
    }
    pipe_ = std::make_shared<Pipe>();
    // Detached because the thread may be stuck in open or in a read, where a join would hang. It
    // holds its own share of the Pipe and a copy of the path, and touches nothing of this object.
    std::thread(ReadOnItsOwn, pipe_, path.toStdString()).detach();
}

InputFile::~InputFile()
{
    if (!pipe_)
        return;
    // Set under the lock, so the thread cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard<std::mutex> lock(pipe_->mutex);
    pipe_->abandoned = true;
    pipe_->changed.notify_all();
}

size_t InputFile::Read(char* data, size_t size)
{
    // Here as below, 0 means the end, so size must not be 0.
    if (!pipe_) {
        const qint64 got = file_.read(data, static_cast<qint64>(size));
        if (got < 0)
            throw std::runtime_error(file_.errorString().toStdString());
        return static_cast<size_t>(got);
    }
    // Nothing is half written while an input is read: a stop signal may end the program here.
    const ExitAtOnceOnStop exitOnStop;
    if (RequestedStop() != 0)
        throw std::runtime_error("stopped by a signal");
    std::unique_lock<std::mutex> lock(pipe_->mutex);
    // The limit runs anew for each call: it bounds the silence between pieces, not the time for
    // the whole input.
    const bool came = pipe_->changed.wait_for(lock, std::chrono::milliseconds(quietLimitMs_), [this] {
        return !pipe_->chunks.empty() || pipe_->ended || !pipe_->error.empty();
    });
    if (!came)
        throw std::runtime_error("nothing came from it for " + SecondsText(quietLimitMs_));
    if (!pipe_->error.empty())
        throw std::runtime_error(pipe_->error);
    // Awake with neither error nor chunks means ended is set.
    if (pipe_->chunks.empty())
        return 0;
    std::string& front = pipe_->chunks.front();
    // A chunk larger than the caller's block stays at the front with its rest: of 65536 bytes, a
    // block of 10000 leaves 55536 for later calls.
    const size_t taken = std::min(size, front.size());
    std::copy_n(front.data(), taken, data);
    front.erase(0, taken);
    if (front.empty())
        pipe_->chunks.pop_front();
    pipe_->queued -= taken;
    // Wakes the thread if it was waiting for room.
    pipe_->changed.notify_all();
    return taken;
}

QByteArray ReadInputFile(const QString& path, qint64 maxBytes, int quietLimitMs)
{
    InputFile file(path, quietLimitMs);
    QByteArray bytes;
    std::vector<char> block(ChunkBytes);
    while (const size_t got = file.Read(block.data(), block.size())) {
        bytes.append(block.data(), static_cast<qsizetype>(got));
        // Tested after each block, so memory passes the maximum by one block at most; exactly
        // maxBytes is accepted. The message gives KiB where they come out even: 2048 is "2 KiB",
        // 1000 is "1000 bytes".
        if (bytes.size() > maxBytes)
            throw std::runtime_error("larger than " + (maxBytes % 1024 == 0 ? std::to_string(maxBytes / 1024) + " KiB"
                                                                             : std::to_string(maxBytes) + " bytes"));
    }
    return bytes;
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    // substr stops at the end of a shorter text, so an empty one is fine. The result is a view
    // into the same bytes.
    if (text.substr(0, Bom.size()) == Bom)
        text.remove_prefix(Bom.size());
    return text;
}
