#pragma once
// The default date-time form: short date, then the time unless it is midnight.
#include <string>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/TimeStamp.h"

std::string DateTimeToStr(const TTimeStamp& stamp);
std::string DateTimeToStr(const TTimeStamp& stamp, const TFormatSettings& settings);
