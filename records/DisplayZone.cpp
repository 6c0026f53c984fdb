/*
 * Converts between UTC moments and the wall time of one zone, and writes moments as text with the
 * offset in force. The ways to make a zone fall back to UTC or give nothing when the zone cannot
 * be had, so the text methods need no check of their own. Those methods build on WallText and
 * OffsetText, which both go through At, so wall time and offset follow the same rules. MomentOf
 * goes the other way, from wall time to moment. Seconds and milliseconds both occur as arguments;
 * Qt is handed milliseconds.
 */
#include "records/DisplayZone.h"

#include <QDateTime>

#include <cstdlib>

namespace {

QDateTime At(int64_t utcMSecs, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(utcMSecs, zone);
}

}  // namespace

DisplayZone::DisplayZone() : zone_(QTimeZone::systemTimeZone())
{
    // A machine whose zone Qt cannot tell shows UTC rather than nothing.
    if (!zone_.isValid())
        zone_ = QTimeZone::utc();
}

DisplayZone DisplayZone::Utc()
{
    return DisplayZone(QTimeZone::utc());
}

DisplayZone DisplayZone::FixedOffset(int32_t hours)
{
    // The range check also keeps the product small: 14 hours is 50400 seconds.
    if (hours < -14 || hours > 14)
        return Utc();
    return DisplayZone(QTimeZone(hours * 3600));
}

std::optional<DisplayZone> DisplayZone::Named(const QString& name)
{
    // Has to come before the test below, which turns away every id beginning with "UTC". Any case
    // will do here, so "utc" is accepted as well.
    if (name.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0)
        return Utc();
    const QByteArray id = name.toUtf8();
    // Only the system's names: Qt also offers "UTC+02:00" and the like, which keep no rules.
    if (id.isEmpty() || id.startsWith("UTC") || !QTimeZone::isTimeZoneIdAvailable(id))
        return std::nullopt;
    QTimeZone zone(id);
    if (!zone.isValid())
        return std::nullopt;
    return DisplayZone(std::move(zone));
}

std::optional<DisplayZone> DisplayZone::OfSetting(const std::string& name)
{
    if (name.empty())
        return Machine();
    return Named(QString::fromStdString(name));
}

std::string DisplayZone::SettingProblem(const std::string& name)
{
    // OfSetting is the only judge, so a name gets a message here exactly when OfSetting gives
    // nothing for it.
    if (OfSetting(name))
        return {};
    return "unknown time zone '" + name + "' (write an IANA name such as Europe/Berlin, UTC, or nothing for the machine's zone)";
}

QString DisplayZone::Name() const
{
    return QString::fromUtf8(zone_.id());
}

int DisplayZone::OffsetSecs(int64_t utcSecs) const
{
    return zone_.offsetFromUtc(At(utcSecs * 1000, zone_));
}

QString DisplayZone::OffsetText(int64_t utcSecs) const
{
    const int offset = OffsetSecs(utcSecs);
    // The sign is written apart from the digits; dividing a negative offset would put a minus in
    // both figures. For -12600 seconds, minutes is 210, which gives "-03:30".
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DisplayZone::WallText(int64_t utcMSecs, const QString& format) const
{
    return At(utcMSecs, zone_).toString(format);
}

QString DisplayZone::TimeText(uint32_t secs, uint32_t msecs) const
{
    // Widened before multiplying, as 32 bits would wrap after some 4.29 million seconds. The
    // remainder keeps msecs from carrying into the next second, for which OffsetText is not asked.
    return WallText(int64_t{secs} * 1000 + msecs % 1000, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') +
           OffsetText(secs);
}

QString DisplayZone::IsoText(uint32_t secs) const
{
    return WallText(int64_t{secs} * 1000, QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + OffsetText(secs);
}

QString DisplayZone::MinuteText(int64_t utcSecs) const
{
    return WallText(utcSecs * 1000, QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') + OffsetText(utcSecs);
}

int64_t DisplayZone::MomentOf(const QDate& date, const QTime& time) const
{
    // The wall time counted as if it were UTC; the moment is that less the offset in force.
    const int64_t wall = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    // An offset is less than a day, so a day either way gives one probe before the moment sought
    // and one after it, with a change between them if one is near.
    constexpr int64_t Day = 86400000;
    const int before = zone_.offsetFromUtc(At(wall - Day, zone_));
    const int after = zone_.offsetFromUtc(At(wall + Day, zone_));
    std::optional<int64_t> first;
    for (const int offset : {before, after}) {
        const int64_t moment = wall - int64_t{offset} * 1000;
        // An offset counts only if the zone really has it at the moment it leads to. In Berlin's
        // autumn, 02:30 holds with +2 h (00:30 UTC) and with +1 h (01:30 UTC), and the earlier one
        // wins.
        if (zone_.offsetFromUtc(At(moment, zone_)) == offset && (!first || moment < *first))
            first = moment;
    }
    // Neither offset holds for a skipped time. Berlin's 02:30 in spring, less the +1 h before the
    // change, is 01:30 UTC, shown as 03:30 +02:00.
    return first ? *first : wall - int64_t{before} * 1000;
}
