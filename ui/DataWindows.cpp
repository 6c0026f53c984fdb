/*
 * Keeps one data window in step with successive downloads and hands the rows that a Connect clears
 * to the list of earlier downloads. The started and ended signals record the device and how the
 * download ended; the table's callback later labels the cleared rows with them. Open makes the
 * window on first use and shows the same one afterwards, while a new device or place redirects its
 * channels and markers.
 */
#include "ui/DataWindows.h"

#include <QDateTime>
#include <QMenu>

#include "dataview/ChannelsPlace.h"
#include "dataview/DataWindow.h"
#include "dataview/EarlierDownloads.h"
#include "dataview/MarkersPlace.h"

DataWindows::DataWindows(const DataWindowsParts& parts) : parts_(parts)
{
    // The download starts before Connect clears the table: the name then is the next device's.
    connect(&parts_.download, &LoggerDownload::started, this, [this] { Started(); });
    connect(&parts_.download, &LoggerDownload::ended, this, [this](const DownloadEnd& end) { Ended(end); });
    // Connect clears the form's table as designed; its rows live on in the list.
    earlier_ = new EarlierDownloads(EarlierDownloads::DefaultBudgetBytes, this);
    // Needs earlier_ to exist already, since the place is passed on to it.
    SetChannelsPlace(SettingsFileChannels());
    parts_.dataSets.KeepRowsOnClear([this](std::unique_ptr<DataSetTable> table) {
        earlier_->Add(std::move(table), endedDevice_, endedText_, QDateTime::currentDateTime());
    });
}

DataWindows::~DataWindows()
{
    // The table is only referenced here and the callback captures this, so a later clear would
    // otherwise call into a destroyed object.
    parts_.dataSets.KeepRowsOnClear({});
}

void DataWindows::SetChannelsPlace(std::shared_ptr<ChannelsPlace> place)
{
    channelsPlace_ = std::move(place);
    earlier_->SetChannelsPlace(channelsPlace_);
    if (chartWindow_)
        chartWindow_->UseChannels(channelsPlace_, channelsDevice_);
}

void DataWindows::SetMarkersPlace(MarkersPlaces places)
{
    markersPlaces_ = std::move(places);
    if (chartWindow_)
        chartWindow_->UseMarkers(markersPlaces_ ? markersPlaces_(channelsDevice_) : nullptr);
}

void DataWindows::Started()
{
    startedDevice_ = DeviceName();
    // A download from another device: the data window shows that one's channels.
    if (chartWindow_ && startedDevice_ != channelsDevice_) {
        channelsDevice_ = startedDevice_;
        chartWindow_->UseChannels(channelsPlace_, channelsDevice_);
        chartWindow_->UseMarkers(markersPlaces_ ? markersPlaces_(channelsDevice_) : nullptr);
    }
}

void DataWindows::Ended(const DownloadEnd& end)
{
    // Kept apart because the next start overwrites startedDevice_ before the old rows are handed
    // over.
    endedDevice_ = startedDevice_;
    endedText_ = QString::fromStdString(end.Text());
}

void DataWindows::Open()
{
    if (!chartWindow_) {
        chartWindow_ = std::make_unique<DataWindow>(parts_.dataSets);
        chartWindow_->DeviceName = [this] { return DeviceName(); };
        // Started compares against this name to notice a change of device.
        channelsDevice_ = DeviceName();
        chartWindow_->UseChannels(channelsPlace_, channelsDevice_);
        chartWindow_->UseMarkers(markersPlaces_ ? markersPlaces_(channelsDevice_) : nullptr);
        if (Made)
            Made(*chartWindow_);
        QMenu& earlier = chartWindow_->EarlierDownloadsMenu();
        earlier.menuAction()->setVisible(true);
        // Refilled at each opening, so downloads added since then appear.
        connect(&earlier, &QMenu::aboutToShow, earlier_, [this, &earlier] { earlier_->FillMenu(earlier, chartWindow_->Zone()); });
    }
    chartWindow_->show();
    chartWindow_->raise();
    chartWindow_->activateWindow();
    chartWindow_->CatchUp();
}
