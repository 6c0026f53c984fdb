#include "cli/StatsCommand.h"

#include <cstdint>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/ArchiveChannels.h"
#include "archive/ArchiveReader.h"
#include "cli/ArchiveCommands.h"
#include "platform/runtime/UtcOffset.h"
#include "records/DataGaps.h"
#include "records/DataSetCsvReader.h"
#include "records/StatisticsTable.h"

std::optional<std::pair<size_t, size_t>> RowsWithinLocal(const DataSetTable& table, int64_t from, int64_t to)
{
    const auto within = [&](size_t row) {
        const int64_t local = ExactLocalSecs(table.Row(row).TimeSecs, table.UtcOffset(row));
        return local >= from && local <= to;
    };
    size_t first = 0;
    while (first < table.Size() && !within(first))
        ++first;
    if (first == table.Size())
        return std::nullopt;
    size_t last = table.Size() - 1;
    while (!within(last))
        --last;
    return std::pair{first, last};
}

namespace {

QJsonValue Number(std::optional<double> value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

double Seconds(uint64_t ms)
{
    return static_cast<double>(ms) / 1000.0;
}

QJsonObject CounterJson(const RangeStatistics& stats, const CounterFigures& counter, const ChannelSetting& setting,
                        const std::string& name)
{
    const CounterInUnit shown = InUnit(counter, stats, setting.scale, setting.offset);
    QJsonArray falls;
    for (size_t i = 0; i < counter.FallsKept(); ++i)
        falls.append(QJsonObject{
            {"kind", counter.falls[i].kind == CounterFall::Kind::Wrapped ? "wrapped" : "reset"},
            {"data_set", static_cast<qint64>(counter.falls[i].row + 1)},
        });
    return QJsonObject{
        {"name", QString::fromStdString(name)},
        {"unit", QString::fromStdString(setting.unit)},
        {"min", shown.min},
        {"max", shown.max},
        {"mean", shown.mean},
        {"first", shown.first},
        {"last", shown.last},
        {"delta", shown.delta},
        {"rate_per_hour", Number(shown.ratePerHour)},
        {"wraps", static_cast<qint64>(counter.wraps)},
        {"resets", static_cast<qint64>(counter.resets)},
        {"falls", falls},
    };
}

QJsonObject LimitJson(const LimitFigures& limit, const ChannelSetting& setting)
{
    const auto bound = [](const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
    return QJsonObject{
        {"low", bound(setting.low)},
        {"high", bound(setting.high)},
        {"excursions", static_cast<qint64>(limit.excursions)},
        {"beyond_seconds", Seconds(limit.beyondMs)},
        {"above_seconds", Seconds(limit.aboveMs)},
        {"below_seconds", Seconds(limit.belowMs)},
    };
}

QJsonObject BitJson(const RangeStatistics& stats, const BitFigures& bit, const std::string& name)
{
    return QJsonObject{
        {"name", QString::fromStdString(name)},
        {"on_seconds", Seconds(bit.onMs)},
        {"share", Number(stats.Share(bit))},
        {"rising", static_cast<qint64>(bit.rising)},
        {"falling", static_cast<qint64>(bit.falling)},
    };
}

}  // namespace

std::string StatisticsJson(const RangeStatistics& stats, const ChannelSettings& channels, uint64_t gapThresholdMs,
                           const DisplayZone& zone)
{
    QJsonObject figures;
    for (const CounterFigures& counter : stats.counters) {
        const ChannelSetting& setting = channels.Of(counter.id);
        if (!setting.shown)
            continue;
        QJsonObject object = CounterJson(stats, counter, setting, channels.DisplayName(counter.id));
        for (const LimitFigures& limit : stats.limits)
            if (limit.id == counter.id)
                object.insert("limits", LimitJson(limit, setting));
        figures.insert(QString::fromStdString(counter.id.Text()), object);
    }
    for (const BitFigures& bit : stats.bits)
        if (channels.Of(bit.id).shown)
            figures.insert(QString::fromStdString(bit.id.Text()), BitJson(stats, bit, channels.DisplayName(bit.id)));
    const QJsonObject document{
        {"range",
         QJsonObject{
             {"first", QString::fromStdString(StatisticsTimeText(stats.firstMs, zone))},
             {"last", QString::fromStdString(StatisticsTimeText(stats.lastMs, zone))},
             {"seconds", Seconds(stats.durationMs)},
         }},
        {"count", static_cast<qint64>(stats.count)},
        {"gaps",
         QJsonObject{
             {"count", static_cast<qint64>(stats.gaps)},
             {"seconds", Seconds(stats.gapMs)},
             {"longer_than_seconds",
              gapThresholdMs >= GapFinder::NoThreshold ? QJsonValue(QJsonValue::Null) : Seconds(gapThresholdMs)},
         }},
        {"channels", figures},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

namespace {

struct StatsSource {
    DataSetTable table;
    ChannelSettings channels;
    size_t first = 0;
    size_t last = 0;
};

// --open FILE: the file's rows within --start and --stop, read as local times of the rows.
bool ReadOpened(const ClientOptions& options, StatsSource& source)
{
    ReadDataSetsCsvFile(QString::fromStdString(*options.openPath), source.table);
    source.channels = options.channels.value_or(ChannelSettings());
    ClientOptions local = options;
    local.utcOffset = "0";  // the range's own fields as local seconds
    const ArchiveRange range = OptionsArchiveRange(local);
    const auto rows = RowsWithinLocal(source.table, options.start ? int64_t{range.from} : INT64_MIN,
                                      options.stop ? int64_t{range.to} : INT64_MAX);
    if (!rows)
        return false;
    std::tie(source.first, source.last) = *rows;
    return true;
}

// --archive T --device N: the device's data sets within --start and --stop.
bool ReadArchived(const ClientOptions& options, StatsSource& source, std::ostream& status)
{
    const ArchiveRange range = OptionsArchiveRange(options);
    const auto archive = OpenArchive(options, true);
    const auto deviceId = archive->FindDevice(*options.device);
    if (!deviceId)
        throw ArchiveError("The archive " + archive->Target().DisplayName() + " has no device '" + *options.device + "'.");
    ArchiveReader(*archive).Read(*deviceId, range, source.table);
    source.channels = options.channels ? *options.channels : ArchiveChannels(*archive).Load(*deviceId);
    status << "status: " << source.table.Size() << " data sets read\n";
    if (source.table.Empty())
        return false;
    source.last = source.table.Size() - 1;
    return true;
}

}  // namespace

int RunStats(const ClientOptions& options, std::ostream& out, std::ostream& status)
{
    try {
        StatsSource source;
        const bool any = options.openPath ? ReadOpened(options, source) : ReadArchived(options, source, status);
        if (!any) {
            status << "error: the range holds no data set\n";
            return 1;
        }
        // The median step of all the data read, so a short range is judged as the whole is.
        const GapFinder gaps(source.table, GapLimitSecs(source.channels.GapSeconds()));
        const RangeStatistics stats = ComputeRangeStatistics(source.table, gaps, source.first, source.last, source.channels);
        // --time-zone, else the device's zone as kept with its channels, else this machine's.
        const DisplayZone zone = options.timeZone ? *options.timeZone
                                                  : DisplayZone::OfSetting(source.channels.TimeZone()).value_or(DisplayZone());
        out << (options.json ? StatisticsJson(stats, source.channels, gaps.ThresholdMs(), zone)
                             : StatisticsReadable(stats, source.channels, &zone));
        out.flush();
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}
