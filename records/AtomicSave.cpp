#include "records/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& cause)
{
    throw std::runtime_error("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': " +
                             cause.toStdString());
}

// The system's own words for a failed write; a writer that gave up without the file
// failing (an image library's own fault) is said plainly, never as "Unknown error".
QString Cause(const QFileDevice& file)
{
    return file.error() != QFileDevice::NoError ? file.errorString()
                                                : QStringLiteral("the data could not be written");
}

// A device, a FIFO or a terminal is written as it is: renaming a new file over it would
// replace it (over /dev/null, for the whole system).
void WriteDirectly(const QString& path, const std::function<bool(QIODevice& file)>& write)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(path, file.errorString());
    if (!write(file))
        Fail(path, Cause(file));
    file.close();
    if (file.error() != QFileDevice::NoError)
        Fail(path, file.errorString());
}

}  // namespace

bool WriteAll(QIODevice& device, const std::string& bytes)
{
    return device.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

void SaveAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write)
{
    // Only a regular file, or a new name, is replaced by renaming (exists() and isFile()
    // follow a symbolic link to what it names).
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        WriteDirectly(path, write);
        return;
    }
    QSaveFile file(path);
    // No writing in place where the folder forbids a temporary file: all or nothing.
    file.setDirectWriteFallback(false);
    // Unbuffered: a refused write reports the system's cause at once (the callers write in
    // large blocks anyway).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(path, file.errorString());
    if (!write(file)) {
        const QString cause = Cause(file);
        file.cancelWriting();
        Fail(path, cause);
    }
    if (!file.commit())
        Fail(path, file.errorString());
}

void WriteStandardOutput(const std::function<bool(QIODevice& file)>& write)
{
    QFile out;
    if (!out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        throw std::runtime_error("Cannot write standard output: " + out.errorString().toStdString());
    if (!write(out))
        throw std::runtime_error("Cannot write standard output: " + Cause(out).toStdString());
}
