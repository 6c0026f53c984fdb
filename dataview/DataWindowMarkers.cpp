// The data window's markers: placed with M at the first cursor (or the chosen row), named in
// a small dialog, drawn on the chart and marked in the table, listed in the Markers dialog,
// and kept where the window's data came from.
#include "dataview/DataWindow.h"

#include <QDateTime>
#include <QEvent>
#include <QMessageBox>
#include <QTableView>

#include <cmath>
#include <stdexcept>

#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/MarkerDialogs.h"
#include "dataview/MarkersPlace.h"
#include "platform/components/Application.h"
#include "plot/CursorPair.h"
#include "plot/TraceSource.h"

namespace {

// Another user's markers are read again when the window comes to the front, at most this often.
constexpr qint64 ReloadOnFocusMs = 2000;

// Widened before the multiplication: 1272672000 s and 250 ms make 1272672000250, far more than 32
// bits hold.
int64_t RowMs(const DataSetRecord& row)
{
    return int64_t{row.TimeSecs} * 1000 + row.TimeMSecs;
}

}  // namespace

// Must run before a marker is added, edited or removed, since those call both functions without
// checking that they are set. Closing the question with Escape counts as No.
void DataWindow::SetMarkerDialogs()
{
    MarkerDialog = [this](const QString& when, const MarkerWords& now) { return AskMarker(this, when, now); };
    ConfirmRemoveMarker = [this](const QString& name) {
        return QMessageBox::question(this, QStringLiteral("Delete Marker"),
                                     QStringLiteral("Delete the marker \"%1\"?").arg(name)) == QMessageBox::Yes;
    };
}

void DataWindow::UseMarkers(const std::shared_ptr<MarkersPlace>& place)
{
    // Another device's, or another place's: none of those shown before are its.
    markersPlace_ = place;
    // Emptied first because a failed load leaves the list as it is, and the old place's markers
    // would then stay on show under the new one.
    markers_.Reset({});
    ReloadMarkers();
}

// Without a place, the list in memory is the only copy, so it is just drawn again and never
// cleared here.
void DataWindow::ReloadMarkers()
{
    if (!markersPlace_) {
        ShowMarkers();
        return;
    }
    // Started before the load, so a failed read counts too and is not tried again at every change
    // of focus.
    markersRead_.start();
    try {
        markers_.Reset(markersPlace_->load());
    } catch (const std::exception& error) {
        // What was shown stays; a damaged file stays as it is until a marker is changed.
        Say(QStringLiteral("Markers not read: ") + QString::fromUtf8(error.what()));
    }
    ShowMarkers();
}

void DataWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event also comes when the window loses the front, which isActiveWindow filters out.
    // Coming back 1999 ms after the last read does nothing, after 2000 ms it reads again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && markersPlace_ &&
        (!markersRead_.isValid() || markersRead_.elapsed() >= ReloadOnFocusMs))
        ReloadMarkers();
}

// Finds the first row at or after the time by halving, so the rows must be in ascending time. With
// rows at 1000, 2000 and 3000, a time of 1500 gives row 1, 2000 also gives row 1, and 3001 gives
// none. Only rows the model has announced are searched.
std::optional<size_t> DataWindow::MarkerRow(int64_t timeMs) const
{
    const auto rows = static_cast<size_t>(model_->rowCount());
    size_t low = 0, high = rows;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (RowMs(table_.Row(mid)) < timeMs)
            low = mid + 1;
        else
            high = mid;
    }
    return low < rows ? std::optional<size_t>(low) : std::nullopt;
}

QString DataWindow::MarkerTimeText(int64_t timeMs) const
{
    const DisplayZone& zone = Zone();
    // The offset is asked for the whole second that holds the time. Floor matters before 1970:
    // -500 ms belongs to second -1, where a plain cast would give 0.
    return zone.WallText(timeMs, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') +
           zone.OffsetText(static_cast<int64_t>(std::floor(timeMs / 1000.0)));
}

// Brings the chart, the table and an open list in line with markers_, so it follows every change
// to that list. The chart takes seconds, the markers hold milliseconds.
void DataWindow::ShowMarkers()
{
    std::vector<ChartMarker> shown;
    for (const Marker& marker : markers_.All())
        shown.push_back({static_cast<double>(marker.timeMs) / 1000.0, marker.name});
    chart_->SetMarkers(std::move(shown));
    ShowMarkerRows();
    if (markersList_)
        markersList_->Fill(markers_.All());
}

void DataWindow::ShowMarkerRows()
{
    std::map<size_t, QString> rows;
    for (const Marker& marker : markers_.All()) {
        const auto row = MarkerRow(marker.timeMs);
        if (!row)
            continue;
        QString tip = QStringLiteral("Marker \"%1\" at %2").arg(marker.name, MarkerTimeText(marker.timeMs));
        if (!marker.note.isEmpty())
            tip += QLatin1Char('\n') + marker.note;
        // Several markers can fall on one row: with rows at 1000 and 2000, those at 1200 and 1900
        // both mark the second. Their tips are joined with a blank line between them.
        QString& text = rows[*row];
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + tip;
    }
    model_->SetMarkerRows(std::move(rows));
}

std::optional<int64_t> DataWindow::MarkerTimeSuggestion() const
{
    // The cursor goes before the chosen row. Rounding keeps a product such as 1000.9999 from
    // losing a millisecond.
    if (const std::optional<double> first = chart_->Cursors().First())
        return static_cast<int64_t>(std::llround(*first * 1000.0));
    const QModelIndex current = tableView_->currentIndex();
    if (current.isValid() && static_cast<size_t>(current.row()) < table_.Size())
        return RowMs(table_.Row(static_cast<size_t>(current.row())));
    return std::nullopt;
}

// Runs the change that stores a marker and turns an exception into a message. On false, the
// callers leave markers_ untouched, so the window does not show what was not kept.
bool DataWindow::KeepMarkers(const QString& what, const QString& name, const std::function<void()>& change)
{
    try {
        const QString problem = MarkerNameProblem(name);
        // Thrown rather than returned, so a bad name is told the same way as a failed store, and
        // before change has run.
        if (!problem.isEmpty())
            throw std::invalid_argument(problem.toStdString());
        change();
        return true;
    } catch (const std::exception& error) {
        Say(QStringLiteral("Marker not %1: ").arg(what) + QString::fromUtf8(error.what()));
        return false;
    }
}

bool DataWindow::AddMarker()
{
    const std::optional<int64_t> time = MarkerTimeSuggestion();
    if (!time) {
        Say(QStringLiteral("No marker placed: put the cursor on the chart or choose a row first."));
        return false;
    }
    // The time is settled before the dialog opens and does not follow the cursor afterwards.
    const auto words = MarkerDialog(MarkerTimeText(*time), {});
    return words && AddMarkerAt(*time, *words);
}

std::optional<int64_t> DataWindow::AddMarkerAt(int64_t timeMs, const MarkerWords& words)
{
    Marker marker;
    marker.timeMs = timeMs;
    marker.name = words.name;
    marker.note = words.note;
    marker.createdMs = marker.changedMs = QDateTime::currentMSecsSinceEpoch();
    marker.createdBy = marker.changedBy = SystemUserName();
    // The place returns the marker as it stored it, and that copy is the one listed. Without a
    // place, the window numbers its markers itself.
    Marker kept = marker;
    if (!KeepMarkers(QStringLiteral("kept"), marker.name, [&] {
            if (markersPlace_)
                kept = markersPlace_->add(marker);
            else
                kept.id = nextMarkerId_++;
        }))
        return std::nullopt;
    markers_.Put(kept);
    Say(QStringLiteral("Marker \"%1\" kept%2").arg(kept.name, markersPlace_ ? QStringLiteral(" in ") + markersPlace_->where
                                                                         : QStringLiteral(" while this window is open")));
    ShowMarkers();
    return kept.id;
}

bool DataWindow::EditMarker(int64_t id)
{
    const auto index = markers_.IndexOf(id);
    if (!index)
        return false;
    const Marker& marker = markers_.At(*index);
    // The words are copied, and after the dialog only the id is used: the list may have been read
    // again meanwhile, so ChangeMarker looks the marker up anew.
    const MarkerWords now{marker.name, marker.note};
    const auto words = MarkerDialog(MarkerTimeText(marker.timeMs), now);
    return words && ChangeMarker(id, *words);
}

bool DataWindow::ChangeMarker(int64_t id, const MarkerWords& words)
{
    const auto index = markers_.IndexOf(id);
    if (!index)
        return false;
    // Worked on as a copy, so a failed store leaves the listed marker as it was. The created time
    // and user stay.
    Marker changed = markers_.At(*index);
    changed.name = words.name;
    changed.note = words.note;
    changed.changedMs = QDateTime::currentMSecsSinceEpoch();
    changed.changedBy = SystemUserName();
    if (!KeepMarkers(QStringLiteral("changed"), changed.name, [&] {
            if (markersPlace_)
                markersPlace_->change(changed);
        }))
        return false;
    markers_.Replace(changed);
    Say(QStringLiteral("Marker \"%1\" changed").arg(changed.name));
    ShowMarkers();
    return true;
}

bool DataWindow::RemoveMarker(int64_t id)
{
    const auto index = markers_.IndexOf(id);
    if (!index)
        return false;
    // Copied, since the last message needs the name after the marker is gone.
    const QString name = markers_.At(*index).name;
    if (!ConfirmRemoveMarker(name))
        return false;
    if (!KeepMarkers(QStringLiteral("deleted"), name, [&] {
            if (markersPlace_)
                markersPlace_->remove(id);
        }))
        return false;
    markers_.Remove(id);
    Say(QStringLiteral("Marker \"%1\" deleted").arg(name));
    ShowMarkers();
    return true;
}

void DataWindow::GoToMarker(int64_t id)
{
    const auto index = markers_.IndexOf(id);
    if (!index)
        return;
    const int64_t timeMs = markers_.At(*index).timeMs;
    // Rows that have arrived but are not yet announced would be missed by MarkerRow, and the
    // marker taken to lie past the end.
    model_->AnnounceNow();
    // The row it marks, which brings the chart's first cursor there; past the last row, the
    // chart alone goes to the marker.
    if (const auto row = MarkerRow(timeMs))
        SelectRow(*row);
    else
        chart_->ShowTime(static_cast<double>(timeMs) / 1000.0);
}

// One list at a time: an open one is filled again and brought to the front. Its actions carry
// marker ids, not positions, so they still fit after a refill.
MarkersDialog* DataWindow::OpenMarkersList()
{
    if (!markersList_) {
        MarkersDialog::Actions actions;
        actions.timeText = [this](int64_t timeMs) { return MarkerTimeText(timeMs); };
        actions.goTo = [this](int64_t id) { Application().Deliver([this, id] { GoToMarker(id); }); };
        actions.edit = [this](int64_t id) { Application().Deliver([this, id] { EditMarker(id); }); };
        actions.remove = [this](int64_t id) { Application().Deliver([this, id] { RemoveMarker(id); }); };
        markersList_ = new MarkersDialog(this, std::move(actions));
        markersList_->setAttribute(Qt::WA_DeleteOnClose);
    }
    markersList_->Fill(markers_.All());
    markersList_->show();
    markersList_->raise();
    return markersList_;
}
