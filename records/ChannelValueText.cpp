/*
 * Writes raw counts and their differences as text in a channel's scale, offset and decimals.
 * ChannelDecimals picks the number of places, from the setting or from what scale and offset need,
 * and DecimalText writes them; an unscaled channel with automatic decimals skips both and prints
 * the whole number. The unit is added only by WithUnit.
 */
#include "records/ChannelValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int MaxDecimals = 9;

// The decimals a number is written in exactly, or nothing when it needs more than nine.
int ExactDecimals(double value, bool& exact)
{
    double scaled = std::fabs(value);
    for (int decimals = 0; decimals <= MaxDecimals; ++decimals, scaled *= 10) {
        // The slack absorbs rounding error from the repeated multiplying and grows with the
        // number: 0.25 goes 0.25, 2.5, 25 and gives 2.
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) {
            exact = true;
            return decimals;
        }
    }
    exact = false;
    return MaxDecimals;
}

}  // namespace

std::string DecimalText(double value, int decimals)
{
    char text[512];  // a scale of 1e300 writes 300 digits
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // "-0.00" is a zero.
    if (result.find_first_not_of("-0.") == std::string::npos && result[0] == '-')
        result.erase(0, 1);
    return result;
}

int ChannelDecimals(const ChannelSetting& setting)
{
    if (setting.decimals != ChannelSetting::AutomaticDecimals)
        return std::clamp(setting.decimals, 0, MaxDecimals);
    // Scale 0.000277777778 is not exact in nine places; its -log10 is about 3.56, so 4 decimals
    // are used.
    bool exact = false;
    int decimals = ExactDecimals(setting.scale, exact);
    // A scale that never ends: enough digits that one raw count moves the last one.
    if (!exact)
        decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(std::fabs(setting.scale)))), 0, MaxDecimals);
    int offsetDecimals = ExactDecimals(setting.offset, exact);
    if (!exact)
        offsetDecimals = std::max(decimals, 3);
    return std::max(decimals, offsetDecimals);
}

std::string ChannelValueText(const ChannelSetting& setting, uint32_t raw)
{
    if (setting.scale == 1 && setting.offset == 0 && setting.decimals == ChannelSetting::AutomaticDecimals)
        return std::to_string(raw);
    return DecimalText(static_cast<double>(raw) * setting.scale + setting.offset, ChannelDecimals(setting));
}

std::string ChannelChangeText(const ChannelSetting& setting, int64_t rawDifference)
{
    // The offset is left out, since it cancels between two shown values.
    const std::string digits = setting.scale == 1 && setting.decimals == ChannelSetting::AutomaticDecimals
                                   ? std::to_string(rawDifference)
                                   : DecimalText(static_cast<double>(rawDifference) * setting.scale, ChannelDecimals(setting));
    // A difference that rounds to 0.00 gets no sign.
    const bool positive = digits.find_first_not_of("0.") != std::string::npos && digits[0] != '-';
    return positive ? "+" + digits : digits;
}

std::string WithUnit(const std::string& text, const ChannelSetting& setting)
{
    return setting.unit.empty() ? text : text + " " + setting.unit;
}
