#pragma once
// What the user calls each channel: a name and a unit for every channel, and for a counter
// a scale and an offset (shown value = raw value x scale + offset) and the decimals it is
// written in, and whether it is shown.
// A counter may have limits, low and high, in its unit: the chart draws them and shades the
// time beyond them, the statistics count the excursions, the search finds them.
// Display attributes only: the table, the CSV and the archive keep the raw values.
#include <array>
#include <optional>
#include <string>

#include "records/ChannelId.h"

struct ChannelSetting {
    std::string name;  // UTF-8 plain text, never markup; empty: the channel's id stands for it
    std::string unit;  // UTF-8 plain text
    double scale = 1;
    double offset = 0;
    bool shown = true;
    int decimals = AutomaticDecimals;  // 0..9, or as the scale and offset need (ChannelDecimals)
    std::optional<double> low{};   // in the unit: values below it are beyond the limits
    std::optional<double> high{};  // in the unit: values above it are beyond the limits

    static constexpr int AutomaticDecimals = -1;
    static constexpr int MaxDecimals = 9;

    bool IsDefault() const;
    bool operator==(const ChannelSetting& other) const;
    bool operator!=(const ChannelSetting& other) const { return !(*this == other); }
};

// In characters (Unicode code points): enough for "Pump 1 runtime, north hall" and a legend.
constexpr int MaxChannelNameLength = 64;
constexpr int MaxChannelUnitLength = 16;

// Why a name or unit cannot be kept, or "": not UTF-8, a control character (a line break, a
// tab), a line or paragraph separator (U+2028, U+2029), a bidirectional control (U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), blanks at either end, or more than
// `maxLength` characters.
std::string ChannelTextProblem(const std::string& text, int maxLength);
// Why a scale or offset cannot be kept for the channel, or "": a bit has neither; a scale
// is a finite number other than 0, an offset a finite number.
std::string ChannelScaleProblem(ChannelId id, double scale);
std::string ChannelOffsetProblem(ChannelId id, double offset);
// Why decimals cannot be kept for the channel, or "": 0..9 or automatic, a bit has none.
std::string ChannelDecimalsProblem(ChannelId id, int decimals);
// Why limits cannot be kept for the channel, or "": a bit has none; each is a finite number
// and low lies below high.
std::string ChannelLimitsProblem(ChannelId id, std::optional<double> low, std::optional<double> high);
// The first of the problems above for the whole setting, or "".
std::string ChannelSettingProblem(ChannelId id, const ChannelSetting& setting);

// Why a device's gap setting cannot be kept, or "": a finite number of seconds >= 0.
std::string GapSecondsProblem(double seconds);

class ChannelSettings {
public:
    // The channel's setting; the default (no name, unit, scale 1, offset 0, shown) unless set.
    const ChannelSetting& Of(ChannelId id) const { return settings_[static_cast<size_t>(id.Ordinal())]; }
    // Throws std::invalid_argument with ChannelSettingProblem's text when it cannot be kept.
    void Set(ChannelId id, const ChannelSetting& setting);

    // The name, or the id's text for a channel without one.
    std::string DisplayName(ChannelId id) const;
    // raw x scale + offset (a bit's 0 or 1 as it is).
    double ShownValue(ChannelId id, uint32_t raw) const;
    // No channel differs from the default, nor the device's settings below.
    bool AllDefault() const;

    // Kept per device with its channels: the zone its times are shown in ("" the machine's,
    // "UTC" or an IANA name), and how long without a data set makes a gap (0: told from the
    // data). The setters throw std::invalid_argument with the problem's text.
    const std::string& TimeZone() const { return timeZone_; }
    void SetTimeZone(const std::string& name);
    double GapSeconds() const { return gapSeconds_; }
    void SetGapSeconds(double seconds);
    bool DeviceDefault() const { return timeZone_.empty() && gapSeconds_ == 0; }

    bool operator==(const ChannelSettings& other) const
    {
        return settings_ == other.settings_ && timeZone_ == other.timeZone_ && gapSeconds_ == other.gapSeconds_;
    }
    bool operator!=(const ChannelSettings& other) const { return !(*this == other); }

private:
    std::array<ChannelSetting, ChannelCount> settings_;
    std::string timeZone_;
    double gapSeconds_ = 0;
};
