/*
 * Opens a CSV file of data sets in a window that shares ownership of its table, then connects the
 * window to the channels of the device matched to the file.
 */
#include "chart/OpenedTables.h"

#include <QFileInfo>

#include "chart/ChannelsPlace.h"
#include "platform/components/Application.h"
#include "records/DataSetCsvReader.h"

// The table is handed to OwnedTable first because DataWindow is built on a reference to it.
OwnedDataWindow::OwnedDataWindow(std::shared_ptr<const DataSetTable> owned, const QString& name, QWidget* parent)
    : OwnedTable(std::move(owned)), DataWindow(*table, parent)
{
    DeviceName = [name] { return name; };
    CatchUp();
}

std::unique_ptr<OwnedDataWindow> OpenCsvWindow(const QString& path, std::shared_ptr<ChannelsPlace> place)
{
    auto table = std::make_unique<DataSetTable>();
    ReadDataSetsCsvFile(path, *table);
    auto window = std::make_unique<OwnedDataWindow>(std::move(table), QFileInfo(path).completeBaseName());
    if (!place)
        place = SettingsFileChannels();
    QStringList devices;
    Application().Deliver([&] { devices = place->devices(); }, Application().Sender());
    window->UseChannels(place, DeviceOfFile(path, devices));
    return window;
}
