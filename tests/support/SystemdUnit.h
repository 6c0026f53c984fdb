#pragma once
// A systemd unit file read as systemd reads it: "[Section]" headers and "Key=value" lines,
// a key possibly given several times; comments and blank lines skipped, and a line that
// ends in a backslash continued on the next.
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

struct SystemdUnit {
    struct Entry {
        QString section;
        QString key;
        QString value;
    };

    // Every value of `key` in `section`, in the file's order.
    QStringList Values(const QString& section, const QString& key) const
    {
        QStringList values;
        for (const Entry& entry : entries) {
            if (entry.section == section && entry.key == key)
                values << entry.value;
        }
        return values;
    }

    // The words of every value of `key`, as a list-valued key (After=, Wants=) collects them.
    QStringList Words(const QString& section, const QString& key) const
    {
        QStringList words;
        for (const QString& value : Values(section, key))
            words << value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return words;
    }

    bool read = false;
    std::vector<Entry> entries;
};

inline SystemdUnit ReadSystemdUnit(const QString& path)
{
    SystemdUnit unit;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return unit;
    unit.read = true;
    QString section;
    QString pending;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (pending.isEmpty() && (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))))
            continue;
        if (line.endsWith(QLatin1Char('\\'))) {
            pending += line.chopped(1) + QLatin1Char(' ');
            continue;
        }
        const QString whole = pending + line;
        pending.clear();
        if (whole.startsWith(QLatin1Char('[')) && whole.endsWith(QLatin1Char(']'))) {
            section = whole.mid(1, whole.size() - 2);
            continue;
        }
        const qsizetype equals = whole.indexOf(QLatin1Char('='));
        if (equals > 0)
            unit.entries.push_back({section, whole.left(equals).trimmed(), whole.mid(equals + 1).trimmed()});
    }
    return unit;
}
