// The chart in the user's names for the channels.
#include "dataview/ChartView.h"

#include "dataview/CursorPanel.h"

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
            return TraceLook{name, label, setting.scale, setting.offset};
        },
        AxisTitle(QStringLiteral("Counter values"), ChannelId::Kind::Counter, channels),
        AxisTitle(QStringLiteral("Error counters"), ChannelId::Kind::ErrorCounter, channels));
    SetTracesVisible(shown, true);
    SetTracesVisible(hidden, false);
    panel_->SetChannels(channels);
}
