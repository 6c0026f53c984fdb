// The chart in the user's names for the channels.
#include "chart/ChartView.h"

#include <qcustomplot.h>

#include "chart/ChartCursor.h"
#include "chart/SeriesMenu.h"
#include "chart/ValueAxes.h"

namespace {

// The axis title with the unit its shown channels share: "Counter values [h]".
QString AxisTitle(const QString& title, ChannelId::Kind kind, const ChannelSettings& channels)
{
    std::optional<std::string> unit;
    for (int i = 0; i < ChannelId::CountOf(kind); ++i) {
        const ChannelSetting& setting = channels.Of({kind, i});
        if (!setting.shown)
            continue;
        if (unit && *unit != setting.unit)
            return title;
        unit = setting.unit;
    }
    return !unit || unit->empty() ? title : QStringLiteral("%1 [%2]").arg(title, QString::fromStdString(*unit));
}

}  // namespace

void ChartView::SetChannels(const ChannelSettings& channels)
{
    const ChannelSettings before = channels_;
    channels_ = channels;
    std::vector<std::string> shown, hidden;
    for (Trace& trace : traces_) {
        const ChannelId id = trace.Source().Id();
        // A channel the settings hide is hidden; the user's own ticks stay as they are otherwise.
        if (channels.Of(id).shown != before.Of(id).shown)
            (channels.Of(id).shown ? shown : hidden).push_back(id.Text());
        QString label = QString::fromStdString(channels.DisplayName(id));
        const std::string& unit = channels.Of(id).unit;
        if (!unit.empty())
            label += QStringLiteral(" [%1]").arg(QString::fromStdString(unit));
        trace.Graph()->setName(label);
        if (!trace.Source().IsBit())
            trace.SetScale(channels.Of(id).scale, channels.Of(id).offset);
        // A value axis the user set was set in the units before: it fits the new ones.
        if (channels.Of(id).scale != before.Of(id).scale || channels.Of(id).offset != before.Of(id).offset)
            valueAxes_->Release();
    }
    SetTracesVisible(shown, true);
    SetTracesVisible(hidden, false);
    series_->SetLabels(channels);
    counterRect_->axis(QCPAxis::atLeft)->setLabel(AxisTitle(QStringLiteral("Counter values"), ChannelId::Kind::Counter, channels));
    counterRect_->axis(QCPAxis::atRight)->setLabel(
        AxisTitle(QStringLiteral("Error counters"), ChannelId::Kind::ErrorCounter, channels));
    cursor_->SetChannels(channels);
    cursor_->Refresh(rowsShown_);
    Relayout();
    plot_->replot();
}
