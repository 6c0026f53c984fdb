// The data window's channels: shown in the table and the chart, edited in the Channels
// dialog, and kept where the run keeps them.
#include "dataview/DataWindow.h"

#include <QTableView>

#include "dataview/ChannelsDialog.h"
#include "dataview/ChannelsPlace.h"
#include "dataview/ChannelsStore.h"
#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/StatisticsPanel.h"
#include "platform/components/Application.h"

void DataWindow::SetChannels(const ChannelSettings& channels)
{
    model_->SetChannels(channels);
    chart_->SetChannels(channels);
    statistics_->SetChannels(channels);
    for (int column = 0; column < DataSetModel::ColumnCount; ++column)
        if (const auto id = DataSetModel::ChannelOfColumn(column))
            tableView_->setColumnHidden(column, !channels.Of(*id).shown);
}

ChannelsDialog* DataWindow::OpenChannelsDialog()
{
    auto* dialog = new ChannelsDialog(model_->Channels(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (const auto channels = dialog->Settings()) {
            SetChannels(*channels);
            // Shown either way; one that cannot be kept (the archive out of reach) says why.
            Application().Deliver(
                [this, &channels] {
                    if (KeepChannels)
                        KeepChannels(*channels);
                    else
                        SaveDeviceChannels(Device(), *channels);
                },
                Application().Sender());
        }
    });
    dialog->open();
    return dialog;
}

void DataWindow::UseChannels(const std::shared_ptr<ChannelsPlace>& place, const QString& device)
{
    channelsPlace_ = place;
    KeepChannels = [place, device](const ChannelSettings& channels) { place->keep(device, channels); };
    ChannelSettings channels;
    // Inside another event's delivery, its sender stays the one an error is told to.
    Application().Deliver([&] { channels = place->For(device); }, Application().Sender());
    SetChannels(channels);
}
