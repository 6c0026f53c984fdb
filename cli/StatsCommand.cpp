/*
 * Computes the figures of a range of saved data sets and writes them as JSON or as readable text.
 * The data is read first, then the gaps are judged, then the statistics are computed with both,
 * and only the last step depends on the output form. In the JSON, times are given in seconds
 * although the statistics hold milliseconds, and counter values are converted to the channel's
 * unit. Any exception on the way becomes an error line and exit status 1.
 */
#include "cli/StatsCommand.h"

#include <cstdint>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "records/DataGaps.h"
#include "records/StatisticsTable.h"

namespace {

// A missing figure is written as null, so its key is still there for a script to find.
QJsonValue Number(std::optional<double> value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Divides as a floating point number to keep the fraction: 1500 ms gives 1.5.
double Seconds(uint64_t ms)
{
    return static_cast<double>(ms) / 1000.0;
}

QJsonObject CounterJson(const RangeStatistics& stats, const CounterFigures& counter, const ChannelSetting& setting,
                        const std::string& name)
{
    // Minimum, maximum, mean and the other values come from this conversion by the channel's scale
    // and offset; wraps and resets are plain counts and are taken from the counter directly.
    const CounterInUnit shown = InUnit(counter, stats, setting.scale, setting.offset);
    QJsonArray falls;
    // Only the falls that were kept are listed, so a reader should take the totals from "wraps"
    // and "resets" and not from the length of this list.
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
    // The bounds come from the channel's setting as they stand, without the scaling applied to
    // counter values; one that is not set becomes null.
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
    // Counters and bits go into one object under the text of their id. QJsonObject keeps its keys
    // sorted, so the order of insertion does not show in the output.
    for (const CounterFigures& counter : stats.counters) {
        const ChannelSetting& setting = channels.Of(counter.id);
        if (!setting.shown)
            continue;
        QJsonObject object = CounterJson(stats, counter, setting, channels.DisplayName(counter.id));
        // The limit figures are a list of their own, matched by id; a counter without an entry
        // there gets no "limits" key.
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

int RunStats(const ClientOptions& options, std::ostream& out, std::ostream& status)
{
    try {
        SavedDataSets source;
        if (!ReadSavedDataSets(options, source, status)) {
            status << "error: the range holds no data set\n";
            return 1;
        }
        // The median step of all the data read, so a short range is judged as the whole is.
        const GapFinder gaps(source.table, GapLimitSecs(source.channels.GapSeconds()));
        const RangeStatistics stats = ComputeRangeStatistics(source.table, gaps, source.first, source.last, source.channels);
        const DisplayZone zone = SavedDataZone(options, source.channels);
        out << (options.json ? StatisticsJson(stats, source.channels, gaps.ThresholdMs(), zone)
                             : StatisticsReadable(stats, source.channels, &zone));
        // Flushed before the stream is tested, so that output that fails only on its way out still
        // gives exit status 1.
        out.flush();
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}
