#pragma once
// The command line's archive: opening it before any connection, the device's name, the
// ending a download is recorded with, and reading archived data sets out to a CSV file.
#include <memory>
#include <string>

#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "archive/ArchiveReader.h"

struct HeadlessOutcome;

// The password in the first line of a file (without its line break). Throws ArchiveError
// when it cannot be read or is empty; the message never shows what the file holds.
QString ReadPasswordFile(const QString& path);

// How --archive-busy-timeout, --archive-timeout, --collector and --archive-password-file
// open the archive. Throws ArchiveError for a password file that cannot be read.
ArchiveOpening ArchiveOpeningOf(const ClientOptions& options, bool readOnly = false);

// Opens the archive of --archive (to read out only: `readOnly`). Throws ArchiveError.
std::unique_ptr<Archive> OpenArchive(const ClientOptions& options, bool readOnly = false);

// --device, or "address:port" as the window's fields hold them.
std::string DeviceName(const ClientOptions& options, const TForm1& form);

// Why `device` cannot be read out of `archive`, with the devices it does hold: "The archive
// plant.db has no device 'press-9'. It holds: press-1, press-2.", or when no name was typed
// (`named` false: --device and --address both missing) "--device is needed; the archive
// plant.db holds: press-1, press-2."
std::string NoSuchDeviceText(Archive& archive, const std::string& device, bool named);

// How a headless download ended, as its row in the archive records it.
std::string HeadlessEnding(const std::string& statusText, int exitStatus);

// The range of --start and --stop (all data sets without them) in the UTC offset field's
// time, as a download would ask for it. Throws for fields the window cannot read.
ArchiveRange OptionsArchiveRange(const ClientOptions& options);

// --export (or --open without a file, with --export or --chart): writes the device's archived data sets (within --start/--stop when given, in
// the UTC offset field's time) to the CSV file, as the window exports its data sets. Returns the exit status; messages go to
// `status`.
int ExportArchive(const ClientOptions& options, std::ostream& status);
