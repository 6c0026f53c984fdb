#pragma once
// A small file the program wrote (markers, a view) read whole and handed to its reader; any
// error, the file's or the reader's, comes back as `Error` naming the file: "'view.json': why".
#include <QDir>
#include <QFile>
#include <QString>

template <typename Error, typename Read>
auto ReadNamedFile(const QString& path, qint64 maxBytes, const QString& tooLarge, Read&& read)
{
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("'%1': %2").arg(shown, file.errorString()).toStdString());
    if (file.size() > maxBytes)
        throw Error(QStringLiteral("'%1': %2").arg(shown, tooLarge).toStdString());
    const QByteArray bytes = file.read(maxBytes + 1);
    try {
        return read(bytes);
    } catch (const Error& error) {
        throw Error(QStringLiteral("'%1': %2").arg(shown, QString::fromUtf8(error.what())).toStdString());
    }
}
