#include "archive/ArchiveChannels.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"

namespace {

// The row of what is kept for the device itself: its zone in name, its gap in value_offset.
// No channel is called so, and a program that knows only channels passes it over.
const QString DeviceRow = QStringLiteral("Device");
// The row of the decimals the user chose, without a column of their own (older programs
// read the archive as it is): in name, the counters' and error counters' in their order,
// each empty for as many as the scale needs: "2,,,,,,,0,".
const QString DecimalsRow = QStringLiteral("Decimals");

// A counter's limit, a row each: "<CounterValue1" its low limit, ">CounterValue1" its high
// one, in value_offset. Older programs pass over the rows as channels they do not know.
QString LimitRow(ChannelId id, bool high)
{
    return QLatin1Char(high ? '>' : '<') + QString::fromStdString(id.Text());
}

bool IsLimitRow(const QString& channel)
{
    return channel.startsWith(QLatin1Char('<')) || channel.startsWith(QLatin1Char('>'));
}

// Sets the limit a limit's row holds.
void ReadLimit(const QString& channel, double value, ChannelSettings& channels)
{
    const auto id = ChannelId::Parse(channel.mid(1).toStdString());
    if (!id)
        return;
    ChannelSetting setting = channels.Of(*id);
    (channel.startsWith(QLatin1Char('>')) ? setting.high : setting.low) = value;
    try {
        channels.Set(*id, setting);
    } catch (const std::invalid_argument&) {
        // A limit that cannot be kept (on a bit, or past the other one): none.
    }
}

std::vector<ChannelId> ChannelsWithDecimals()
{
    std::vector<ChannelId> ids;
    for (const ChannelId id : AllChannels())
        if (!id.IsBit())
            ids.push_back(id);
    return ids;
}

QString DecimalsText(const ChannelSettings& channels)
{
    QStringList texts;
    bool any = false;
    for (const ChannelId id : ChannelsWithDecimals()) {
        const int decimals = channels.Of(id).decimals;
        any = any || decimals != ChannelSetting::AutomaticDecimals;
        texts << (decimals == ChannelSetting::AutomaticDecimals ? QString() : QString::number(decimals));
    }
    return any ? texts.join(QLatin1Char(',')) : QString();
}

// Sets the decimals `text` holds; one that cannot be kept stays automatic.
void ReadDecimals(const QString& text, ChannelSettings& channels)
{
    const QStringList texts = text.split(QLatin1Char(','));
    const std::vector<ChannelId> ids = ChannelsWithDecimals();
    for (int i = 0; i < texts.size() && static_cast<size_t>(i) < ids.size(); ++i) {
        bool number = false;
        const int decimals = texts[i].toInt(&number);
        if (!number)
            continue;
        ChannelSetting setting = channels.Of(ids[static_cast<size_t>(i)]);
        setting.decimals = decimals;
        try {
            channels.Set(ids[static_cast<size_t>(i)], setting);
        } catch (const std::invalid_argument&) {
        }
    }
}

}  // namespace

bool ArchiveChannels::Kept() const
{
    // Reading out never upgrades: the version found is the one there. Otherwise the archive
    // was brought up to this program's version.
    return !archive_.Opening().readOnly || archive_.FoundSchemaVersion() >= ChannelsSchemaVersion;
}

ChannelSettings ArchiveChannels::Load(int64_t deviceId)
{
    ChannelSettings channels;
    if (!Kept())
        return channels;
    QString decimals;
    std::vector<std::pair<QString, double>> limits;
    archive_.ForEachRow(
        QStringLiteral("SELECT channel, name, unit, scale, value_offset, shown FROM channels WHERE device_id = ?"),
        {static_cast<qlonglong>(deviceId)}, [&](const QSqlQuery& row) {
            if (row.value(0).toString() == DeviceRow) {
                try {
                    channels.SetTimeZone(row.value(1).toString().toStdString());
                } catch (const std::invalid_argument&) {
                    // A zone this system does not know: the machine's.
                }
                try {
                    channels.SetGapSeconds(row.value(4).toDouble());
                } catch (const std::invalid_argument&) {
                }
                return;
            }
            if (row.value(0).toString() == DecimalsRow) {
                decimals = row.value(1).toString();
                return;
            }
            if (IsLimitRow(row.value(0).toString())) {
                limits.emplace_back(row.value(0).toString(), row.value(4).toDouble());
                return;
            }
            const auto id = ChannelId::Parse(row.value(0).toString().toStdString());
            if (!id)
                return;
            ChannelSetting setting;
            setting.name = row.value(1).toString().toStdString();
            setting.unit = row.value(2).toString().toStdString();
            setting.scale = row.value(3).toDouble();
            setting.offset = row.value(4).toDouble();
            setting.shown = row.value(5).toBool();
            try {
                channels.Set(*id, setting);
            } catch (const std::invalid_argument&) {
                // Left at its default, as a damaged entry of the settings file is.
            }
        });
    ReadDecimals(decimals, channels);
    // After the channels' own rows, whatever order the rows came in.
    for (const auto& [channel, value] : limits)
        ReadLimit(channel, value, channels);
    return channels;
}

ChannelSettings ArchiveChannels::Load(const std::string& device)
{
    if (!Kept())
        return {};
    const auto id = archive_.FindDevice(device);
    return id ? Load(*id) : ChannelSettings();
}

void ArchiveChannels::CheckWritable() const
{
    const std::string where = archive_.Target().DisplayName();
    if (archive_.Opening().readOnly)
        throw ArchiveError("Cannot keep the channels in the archive " + where + ": it is open for reading only.");
}

void ArchiveChannels::Keep(int64_t deviceId, const ChannelSettings& channels)
{
    CheckWritable();
    archive_.Ready();
    archive_.InTransaction([&] {
        archive_.Run(QStringLiteral("DELETE FROM channels WHERE device_id = ?"), {static_cast<qlonglong>(deviceId)},
                     "write to");
        if (!channels.DeviceDefault())
            archive_.Run(QStringLiteral("INSERT INTO channels (device_id, channel, name, value_offset) VALUES (?, ?, ?, ?)"),
                         {static_cast<qlonglong>(deviceId), DeviceRow, QString::fromStdString(channels.TimeZone()),
                          channels.GapSeconds()},
                         "write to");
        const QString decimals = DecimalsText(channels);
        if (!decimals.isEmpty())
            archive_.Run(QStringLiteral("INSERT INTO channels (device_id, channel, name) VALUES (?, ?, ?)"),
                         {static_cast<qlonglong>(deviceId), DecimalsRow, decimals}, "write to");
        for (const ChannelId id : AllChannels()) {
            const ChannelSetting& setting = channels.Of(id);
            if (setting.IsDefault())
                continue;
            archive_.Run(QStringLiteral("INSERT INTO channels (device_id, channel, name, unit, scale, value_offset, "
                                        "shown) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {static_cast<qlonglong>(deviceId), QString::fromStdString(id.Text()),
                          QString::fromStdString(setting.name), QString::fromStdString(setting.unit), setting.scale,
                          setting.offset, setting.shown},
                         "write to");
            for (const bool high : {false, true})
                if (const std::optional<double> limit = high ? setting.high : setting.low)
                    archive_.Run(QStringLiteral("INSERT INTO channels (device_id, channel, value_offset) VALUES (?, ?, ?)"),
                                 {static_cast<qlonglong>(deviceId), LimitRow(id, high), *limit}, "write to");
        }
    });
}

void ArchiveChannels::Keep(const std::string& device, const ChannelSettings& channels)
{
    CheckWritable();
    Keep(archive_.DeviceId(device), channels);
}

std::vector<std::string> ArchiveChannels::Devices()
{
    std::vector<std::string> names;
    if (!Kept())
        return names;
    archive_.ForEachRow(QStringLiteral("SELECT DISTINCT d.name FROM channels c JOIN devices d ON d.id = c.device_id"), {},
                        [&](const QSqlQuery& row) { names.push_back(row.value(0).toString().toStdString()); });
    // By the name's bytes, the same on both back ends whatever the server's collation.
    std::sort(names.begin(), names.end());
    return names;
}
