#pragma once
// Reads a date-time text in day-month-year order, as the user's settings give it.
#include <string>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/TimeStamp.h"

// Throws EConvertError "'<text>' ist keine gültige Datums- und Uhrzeitangabe".
TTimeStamp StrToDateTime(const std::string& text);
TTimeStamp StrToDateTime(const std::string& text, const TFormatSettings& settings);
