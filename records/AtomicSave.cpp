#include "records/AtomicSave.h"

#include <QDir>
#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& cause)
{
    throw std::runtime_error("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': " +
                             cause.toStdString());
}

}  // namespace

bool WriteAll(QIODevice& device, const std::string& bytes)
{
    return device.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

void SaveAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write)
{
    QSaveFile file(path);
    // No writing in place where the folder forbids a temporary file: all or nothing.
    file.setDirectWriteFallback(false);
    // Unbuffered: a refused write reports the system's cause at once (the callers write in
    // large blocks anyway).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(path, file.errorString());
    if (!write(file)) {
        const QString cause = file.errorString();
        file.cancelWriting();
        Fail(path, cause);
    }
    if (!file.commit())
        Fail(path, file.errorString());
}
