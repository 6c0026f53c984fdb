#pragma once
// The time range a download asks the logger for, read from the window's start, stop and
// UTC offset fields.
#include <cstdint>
#include <string>

class TForm1;

struct RequestRange {
    uint32_t startSecs = 0;  // logger seconds, UTC
    uint32_t stopSecs = 0;
    int32_t utcOffset = 0;  // hours the fields are ahead of UTC
};

// The start and the stop fields joined into one date-time text each, exactly as typed.
std::string StartDateTimeText(const TForm1& form);
std::string StopDateTimeText(const TForm1& form);

// Converts the fields as the request needs them; throws the conversion's own error
// (EConvertError) for a field it cannot read.
RequestRange ReadRequestRange(const TForm1& form);
