#pragma once
// The benchmarks' arguments: "--name value" pairs, each name read into its setting.
#include <QString>
#include <QStringList>

#include <map>
#include <variant>

using BenchSetting = std::variant<quint32*, int*, QString*>;

// Reads every pair of `arguments` (the program's name first) into the setting of its name;
// false for an unknown name, a value that is no number where one is wanted, or a name
// without its value.
inline bool ReadBenchArguments(const QStringList& arguments, const std::map<QString, BenchSetting>& settings)
{
    if (arguments.size() % 2 != 1)
        return false;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const auto found = settings.find(arguments[i]);
        if (found == settings.end())
            return false;
        bool ok = true;
        const QString& value = arguments[i + 1];
        if (auto* number = std::get_if<quint32*>(&found->second))
            **number = value.toUInt(&ok);
        else if (auto* whole = std::get_if<int*>(&found->second))
            **whole = value.toInt(&ok);
        else
            *std::get<QString*>(found->second) = value;
        if (!ok)
            return false;
    }
    return true;
}
