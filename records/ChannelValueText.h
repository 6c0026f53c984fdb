#pragma once
// A channel's value as the user reads it: raw x scale + offset, written with as many decimals
// as the scale and offset need (a scale of 0.0025 shows 0.0075, never 0.00750000001), so the
// table, the cursors, the statistics and the prints agree to the last digit.
#include <cstdint>
#include <string>

#include "records/ChannelSettings.h"

// 0..9: the decimals a shown value of the channel is written in: the user's, else as many as
// it needs. An exact decimal scale or offset needs its own digits; one that never ends
// (1/3600) as many as tell two raw counts apart.
int ChannelDecimals(const ChannelSetting& setting);

// "12345" (raw, unscaled, automatic decimals), "0.0075" (raw x scale + offset in ChannelDecimals).
std::string ChannelValueText(const ChannelSetting& setting, uint32_t raw);

// "+0.5", "-3", "0": a change of `rawDifference` counts in the channel's unit (x scale; the
// offset cancels out), in its decimals.
std::string ChannelChangeText(const ChannelSetting& setting, int64_t rawDifference);

// A shown value in `decimals` decimals, "-0.00" written "0.00".
std::string DecimalText(double value, int decimals);

// "0.0075 h": a text with the channel's unit after it, if it has one.
std::string WithUnit(const std::string& text, const ChannelSetting& setting);
