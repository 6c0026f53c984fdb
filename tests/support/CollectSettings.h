#pragma once
// The collect service's settings file as systemd reads it for the unit: KEY=value lines,
// comments skipped, no quotes.
#include <QFile>
#include <QString>

#include <map>

inline std::map<QString, QString> ReadCollectSettings(const QString& path)
{
    std::map<QString, QString> settings;
    QFile conf(path);
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text))
        return settings;
    for (const QString& line : QString::fromUtf8(conf.readAll()).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (!line.startsWith('#') && equals > 0)
            settings[line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    return settings;
}
