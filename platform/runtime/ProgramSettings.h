#pragma once
// The client's names and the defaults its options start from, kept here once so that the
// window, the command line, its help and the archive cannot drift apart.

// The command that runs the program, its messages' prefix and its settings file's name.
inline constexpr const char* ProgramCommand = "kalvex_logger_client";
// The name the windows, a PDF's creator and the archive's messages show.
inline constexpr const char* ProgramTitle = "Kalvex Digital Logger Client";

// Qt's settings file of the user (QSettings' organisation and application): the data
// window's size and split, and the channels kept per device. Renaming it loses them.
inline constexpr const char* SettingsOrganization = "Kalvex";
inline constexpr const char* SettingsApplication = ProgramCommand;

// The archive's waits, unless --archive-busy-timeout and --archive-timeout say otherwise;
// the collect service's collect.conf states the same.
inline constexpr int DefaultArchiveBusyTimeoutMs = 5000;
inline constexpr int DefaultArchiveTimeoutSeconds = 30;

// --devices: downloads at once, retries of a device, and the delay before the first one.
inline constexpr int DefaultJobs = 4;
inline constexpr int DefaultRetries = 2;
inline constexpr int DefaultRetryDelaySeconds = 30;
