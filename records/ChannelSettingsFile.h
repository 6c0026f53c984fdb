#pragma once
// Channel settings as an INI file, the one format of --channels and the Channels dialog's
// Save As:
//   [CounterValue0]
//   name=Pump 1 runtime
//   unit=h
//   scale=0.000277777778
//   high=2000
//   [Outputs.3]
//   name=Valve 3
//   [Device]
//   timeZone=Europe/Berlin
//   gapSeconds=90
// Read strictly, since anyone may have edited it: UTF-8 (a byte-order mark allowed), LF or
// CRLF, blank lines and lines starting with ';' or '#' passed over, blanks around keys and
// values too; anything else that is not a known [channel] or one of its keys name, unit,
// scale, offset, decimals, low and high (limits in the unit, a counter's), shown (true or false), or [Device] with timeZone (an IANA name or UTC) and
// gapSeconds (0 or more), is refused with its line number and why.
#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>

#include "records/ChannelSettings.h"

// A file that is no channels file: what() is "line N: why".
class ChannelSettingsError : public std::runtime_error {
public:
    ChannelSettingsError(int line, const std::string& why);
    int Line() const { return line_; }
    const std::string& Why() const { return why_; }

private:
    int line_;
    std::string why_;
};

// Larger than any channels file of 73 channels: a file beyond it is refused unread.
constexpr qint64 MaxChannelSettingsFileBytes = 1024 * 1024;

// Throws ChannelSettingsError.
ChannelSettings ReadChannelSettings(std::string_view text);
// Throws ChannelSettingsError, or std::runtime_error "Cannot read 'PATH': CAUSE".
ChannelSettings ReadChannelSettingsFile(const QString& path);

// The settings that differ from the default, in channel order, each key only when it
// differs; LF line ends. ReadChannelSettings gives the same settings back.
std::string ChannelSettingsText(const ChannelSettings& settings);
// Written all or nothing; throws std::runtime_error as SaveAtomically does.
void SaveChannelSettingsFile(const QString& path, const ChannelSettings& settings);
