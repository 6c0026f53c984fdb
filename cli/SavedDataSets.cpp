/*
 * Gathers the data sets, channel settings and row range that a command works on, from a CSV file
 * or from an archive. The two sources are narrowed differently: a file is read whole and the range
 * is then looked up in its rows, while the archive is asked for the range alone, so that every row
 * of the table belongs to it.
 */
#include "cli/SavedDataSets.h"

#include "archive/ArchiveChannels.h"
#include "archive/ArchiveReader.h"
#include "cli/ArchiveCommands.h"
#include "platform/runtime/UtcOffset.h"
#include "records/DataSetCsvReader.h"

std::optional<std::pair<size_t, size_t>> RowsWithinLocal(const DataSetTable& table, int64_t from, int64_t to)
{
    const auto within = [&](size_t row) {
        const int64_t local = ExactLocalSecs(table.Row(row).TimeSecs, table.UtcOffset(row));
        return local >= from && local <= to;
    };
    size_t first = 0;
    while (first < table.Size() && !within(first))
        ++first;
    // This also catches an empty table, for which Size() - 1 below would wrap round.
    if (first == table.Size())
        return std::nullopt;
    size_t last = table.Size() - 1;
    // No bound is needed, since the row at first stops the search at the latest. With local times
    // 10, 20, 5, 15 and the range 12 to 20 the result is rows 1 to 3, including the 5.
    while (!within(last))
        --last;
    return std::pair{first, last};
}

namespace {

// --open FILE: the file's rows within --start and --stop, read as local times of the rows.
bool ReadOpened(const ClientOptions& options, SavedDataSets& saved)
{
    ReadDataSetsCsvFile(QString::fromStdString(*options.openPath), saved.table);
    saved.channels = options.channels.value_or(ChannelSettings());
    ClientOptions local = options;
    local.utcOffset = "0";  // the range's own fields as local seconds
    const ArchiveRange range = OptionsArchiveRange(local);
    // A limit that was not given becomes the extreme of the type, so that side stays open.
    const auto rows = RowsWithinLocal(saved.table, options.start ? int64_t{range.from} : INT64_MIN,
                                      options.stop ? int64_t{range.to} : INT64_MAX);
    if (!rows)
        return false;
    std::tie(saved.first, saved.last) = *rows;
    return true;
}

// --archive T --device N: the device's data sets within --start and --stop.
bool ReadArchived(const ClientOptions& options, SavedDataSets& saved, std::ostream& status)
{
    const ArchiveRange range = OptionsArchiveRange(options);
    const auto archive = OpenArchive(options, true);
    const auto deviceId = archive->FindDevice(*options.device);
    if (!deviceId)
        throw ArchiveError("The archive " + archive->Target().DisplayName() + " has no device '" + *options.device + "'.");
    ArchiveReader(*archive).Read(*deviceId, range, saved.table);
    saved.channels = options.channels ? *options.channels : ArchiveChannels(*archive).Load(*deviceId);
    status << "status: " << saved.table.Size() << " data sets read\n";
    if (saved.table.Empty())
        return false;
    // The field first keeps its initial 0.
    saved.last = saved.table.Size() - 1;
    return true;
}

}  // namespace

bool ReadSavedDataSets(const ClientOptions& options, SavedDataSets& saved, std::ostream& status)
{
    return options.openPath ? ReadOpened(options, saved) : ReadArchived(options, saved, status);
}

DisplayZone SavedDataZone(const ClientOptions& options, const ChannelSettings& channels)
{
    return options.timeZone ? *options.timeZone : DisplayZone::OfSetting(channels.TimeZone()).value_or(DisplayZone());
}
