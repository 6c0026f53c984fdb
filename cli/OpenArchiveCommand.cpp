/*
 * Shows one device's archived data sets in a window, straight from the command line.
 * OpenArchiveOption works out the range, opens the archive, finds the device, loads the table and
 * sets up the window; ShowOpenedArchive enters the Qt event loop only if a window came back. A
 * null window covers both failure and a reading that was turned down, and the exit status tells
 * them apart.
 */
#include "cli/OpenArchiveCommand.h"

#include <QApplication>

#include "dataview/ArchiveChannelsPlace.h"
#include "dataview/MarkersPlace.h"
#include "dataview/ArchiveRangeDialogs.h"
#include "dataview/DataWindow.h"
#include "cli/ArchiveCommands.h"
#include "cli/OpenCommands.h"

OwnedDataWindow* OpenArchiveOption(const ClientOptions& options, std::ostream& status, int& exitStatus)
{
    // Failure is the default, so an unknown device or a thrown error need not set it.
    exitStatus = 1;
    try {
        const ArchiveRange range = OptionsArchiveRange(options);
        // Read only: no upgrade, no switch to WAL, no archive made where none is.
        const auto archive = OpenArchive(options, true);
        // options.device is dereferenced unchecked here and below, so the caller must have made
        // sure that a device was named.
        const QString device = QString::fromStdString(*options.device);
        const auto deviceId = archive->FindDevice(*options.device);
        if (!deviceId) {
            status << "error: " << NoSuchDeviceText(*archive, *options.device, true) << "\n";
            return nullptr;
        }
        ArchiveRangeDialogs load(*archive, nullptr);
        const auto table = load.Load(*deviceId, device, range);
        if (!table) {
            status << "status: nothing opened: the reading was "
                   << (load.Last() == ArchiveRangeLoad::Outcome::Cancelled ? "cancelled" : "declined") << "\n";
            // Cancelling or declining is the user's choice and not an error, so the program ends
            // with 0 though no window opens.
            exitStatus = 0;
            return nullptr;
        }
        status << "status: " << table->Size() << " data sets read\n";
        // --channels, else the device's channels as the archive keeps them.
        OwnedDataWindow* window = ShowArchiveWindow(
            table, device, ArchiveChannelsPlace(archive->Target(), archive->Opening(), options.channels),
            ArchiveMarkersPlace(archive->Target(), archive->Opening(), device));
        // Like the two places above, the source is built from the archive's target and not from
        // the local `archive`, which goes out of scope on return.
        window->SetSource(ArchiveViewSource(archive->Target(), device, range));
        exitStatus = 0;
        return window;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return nullptr;
    }
}

int ShowOpenedArchive(const ClientOptions& options, std::ostream& status)
{
    int exitStatus = 1;
    // Without a window nothing would end the event loop, so it is not entered.
    if (!OpenArchiveOption(options, status, exitStatus))
        return exitStatus;
    return QApplication::exec();
}
