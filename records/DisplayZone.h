#pragma once
// The zone a data window, its exports and --chart show times in: the machine's zone, UTC or
// a zone by its IANA name, with its daylight-saving rules. A data set's time is a UTC moment
// (TimeSecs, TimeMSecs); its wall time is written with the offset the zone has at that moment,
// so the hour skipped in spring never appears and the hour repeated in autumn is told apart.
// The log, the CSV and the main window keep the download's fixed offset instead.
#include <QDate>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

class DisplayZone {
public:
    // The machine's zone, as it is now.
    DisplayZone();
    static DisplayZone Machine() { return {}; }
    static DisplayZone Utc();
    // A fixed offset in whole hours, as a download's (UTC past what a zone can be, +-14 h).
    static DisplayZone FixedOffset(int32_t hours);
    // "UTC" or an IANA name ("Europe/Berlin"); nothing for a name the system does not know.
    static std::optional<DisplayZone> Named(const QString& name);
    // A device's setting: empty is the machine's zone. Nothing for an unknown name.
    static std::optional<DisplayZone> OfSetting(const std::string& name);
    // Why a device's setting cannot be kept, or "".
    static std::string SettingProblem(const std::string& name);

    // "Europe/Berlin", "UTC".
    QString Name() const;
    const QTimeZone& Zone() const { return zone_; }
    bool operator==(const DisplayZone& other) const { return zone_ == other.zone_; }
    bool operator!=(const DisplayZone& other) const { return !(*this == other); }

    // The zone's offset from UTC at a moment, in seconds.
    int OffsetSecs(int64_t utcSecs) const;
    // "+02:00", "-04:00", "+05:30", "+00:00".
    QString OffsetText(int64_t utcSecs) const;
    // The wall time of a moment in Qt's date-time format ("yyyy-MM-dd HH:mm"), no offset.
    QString WallText(int64_t utcMSecs, const QString& format) const;
    // "2010-03-28 03:00:00.000 +02:00": a data set's time as the table shows it.
    QString TimeText(uint32_t secs, uint32_t msecs) const;
    // "2010-03-28T03:00:00+02:00": ISO 8601 to the second.
    QString IsoText(uint32_t secs) const;
    // "2010-03-28 03:00 +02:00": to the minute, with the offset.
    QString MinuteText(int64_t utcSecs) const;
    // The UTC moment (milliseconds since 1970) of a wall time in this zone. A time the
    // clock passed twice is the first of them; one skipped at a change is read with the
    // offset before it (02:30 on a spring change to +02:00 is 03:30 +02:00).
    int64_t MomentOf(const QDate& date, const QTime& time) const;

private:
    explicit DisplayZone(QTimeZone zone) : zone_(std::move(zone)) {}
    QTimeZone zone_;
};
