// The data window's channels and the device's zone: shown in the table and the chart, edited
// in the Channels dialog, and kept where the run keeps them; the UTC toggle.
#include "dataview/DataWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

#include "dataview/ChannelsDialog.h"
#include "dataview/ChannelsPlace.h"
#include "dataview/ChannelsStore.h"
#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/FindBar.h"
#include "dataview/StatisticsPanel.h"
#include "platform/components/Application.h"
#include "records/ChannelValueText.h"

void DataWindow::SetChannels(const ChannelSettings& channels)
{
    // A zone this system does not know (a file from elsewhere) shows the machine's.
    SetZone(DisplayZone::OfSetting(channels.TimeZone()).value_or(DisplayZone()));
    model_->SetChannels(channels);
    chart_->SetChannels(channels);
    statistics_->SetChannels(channels);
    // The device's own gap, where it has one, for the chart's bands and the table's marks.
    chart_->SetGapLimitSecs(GapLimitSecs(channels.GapSeconds()));
    model_->SetGapLimitSecs(GapLimitSecs(channels.GapSeconds()));
    for (int column = 0; column < DataSetModel::ColumnCount; ++column)
        if (const auto id = DataSetModel::ChannelOfColumn(column))
            tableView_->setColumnHidden(column, !channels.Of(*id).shown);
    FitColumns();
}

void DataWindow::FitColumns()
{
    const QFontMetrics cells = tableView_->fontMetrics();
    const QFontMetrics headers = tableView_->horizontalHeader()->fontMetrics();
    const ChannelSettings& channels = model_->Channels();
    for (int column = 0; column < DataSetModel::ColumnCount; ++column) {
        QStringList widest = {QStringLiteral("4294967295")};
        if (column == DataSetModel::NumberColumn)
            widest = {QStringLiteral("99999999")};
        else if (column == DataSetModel::TimeColumn)
            widest = {QStringLiteral("2010-05-01 00:00:00.000 +00:00")};
        else if (column >= DataSetModel::OutputsColumn)
            widest = {QStringLiteral("FFFFFFFF")};
        else if (const auto id = DataSetModel::ChannelOfColumn(column))
            // Either end of the raw counts may be the longer text (a negative scale, an offset).
            for (uint32_t raw : {0u, 4294967295u})
                widest << QString::fromStdString(ChannelValueText(channels.Of(*id), raw));
        int width = headers.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString());
        for (const QString& text : widest)
            width = std::max(width, cells.horizontalAdvance(text));
        tableView_->setColumnWidth(column, width + 16);
    }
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
    viewDevice_ = device;
    OfferLastView();
}

void DataWindow::AddUtcToggle(QToolBar& bar)
{
    showUtc_ = bar.addAction(QStringLiteral("UTC"));
    showUtc_->setObjectName(QStringLiteral("show-utc"));
    showUtc_->setCheckable(true);
    showUtc_->setToolTip(QStringLiteral("Show times in UTC instead of the device's time zone"));
    connect(showUtc_, &QAction::toggled, this, &DataWindow::ShowUtc);
}

void DataWindow::SetZone(const DisplayZone& zone)
{
    deviceZone_ = zone;
    ApplyZone();
}

void DataWindow::ShowUtc(bool utc)
{
    if (showUtc_->isChecked() != utc)
        showUtc_->setChecked(utc);  // toggled comes back here
    else
        ApplyZone();
}

const DisplayZone& DataWindow::Zone() const
{
    return model_->Zone();
}

void DataWindow::ApplyZone()
{
    const DisplayZone zone = showUtc_->isChecked() ? DisplayZone::Utc() : deviceZone_;
    model_->SetZone(zone);
    chart_->SetZone(zone);
    statistics_->SetZone(zone);
    find_->SetZone(zone);
    Refresh();
}
