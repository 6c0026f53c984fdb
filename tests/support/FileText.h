#pragma once
// A file's whole content, for comparing what was written.
#include <QFile>
#include <QString>

#include <string>

inline std::string ReadFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}
