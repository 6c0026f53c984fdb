// The chart in the user's names for the channels.
#include "dataview/ChartView.h"

#include "dataview/CursorPanel.h"

namespace {

// The value axis a channel is drawn on: its unit's ("h"); raw counts share the first one
// (empty); scaled values without a unit share one with the channels scaled alike, titled
// with their names.
QString AxisOf(ChannelId id, const ChannelSettings& channels)
{
    const ChannelSetting& setting = channels.Of(id);
    if (!setting.unit.empty())
        return QString::fromStdString(setting.unit);
    if (setting.scale == 1 && setting.offset == 0)
        return QString();
    QStringList names;
    for (int i = 0; i < ChannelId::CountOf(id.kind); ++i) {
        const ChannelSetting& other = channels.Of({id.kind, i});
        if (other.unit.empty() && other.scale == setting.scale && other.offset == setting.offset)
            names << QString::fromStdString(channels.DisplayName({id.kind, i}));
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

void ChartView::SetChannels(const ChannelSettings& channels)
{
    const ChannelSettings before = channels_;
    channels_ = channels;
    std::vector<std::string> shown, hidden;
    for (const Trace& trace : Traces()) {
        const ChannelId id = trace.Source().Id();
        // A channel the settings hide is hidden; the user's own ticks stay as they are otherwise.
        if (channels.Of(id).shown != before.Of(id).shown)
            (channels.Of(id).shown ? shown : hidden).push_back(id.Text());
    }
    SetLooks(
        [&channels](const TraceSource& source) {
            const ChannelSetting& setting = channels.Of(source.Id());
            const QString name = QString::fromStdString(channels.DisplayName(source.Id()));
            QString label = name;
            if (!setting.unit.empty())
                label += QStringLiteral(" [%1]").arg(QString::fromStdString(setting.unit));
            return TraceLook{name,          label,
                             setting.scale, setting.offset,
                             source.IsBit() ? QString() : AxisOf(source.Id(), channels),
                             setting.low,   setting.high};
        });
    SetTracesVisible(shown, true);
    SetTracesVisible(hidden, false);
    panel_->SetChannels(channels);
}
