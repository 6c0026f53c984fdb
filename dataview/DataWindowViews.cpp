// The data window's views: what it shows saved to a file and opened again (File > Save View...,
// Open View..., --view), and the last view of each device, kept when its window closes and
// offered when one opens again.
#include "dataview/DataWindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "archive/Archive.h"
#include "dataview/ArchiveChannelsPlace.h"
#include "dataview/ArchiveRangeDialogs.h"
#include "dataview/ChannelsPlace.h"
#include "dataview/ChartView.h"
#include "dataview/DataContext.h"
#include "dataview/MarkersPlace.h"
#include "platform/components/Application.h"
#include "platform/runtime/ProgramSettings.h"
#include "plot/CursorPair.h"

namespace {

// Rounds to the nearest millisecond, as a double in seconds can lie just under it: 1.005 times
// 1000 comes out slightly below 1005, which a cast would cut to 1004.
int64_t Ms(double secs)
{
    return std::llround(secs * 1000);
}

// A device's name as one key of the settings, whatever characters it holds.
QString LastViewKey(const QString& device)
{
    return QStringLiteral("DataWindow/lastViews/") + QString::fromLatin1(QUrl::toPercentEncoding(device));
}

QString RangeText(const SavedView& view, const DisplayZone& zone)
{
    // The view counts milliseconds and the zone's text is asked for in seconds, hence the
    // division.
    return zone.MinuteText(view.fromMs / 1000) + QStringLiteral(" to ") + zone.MinuteText(view.toMs / 1000);
}

// Reads the source's range from its archive again and puts it in a new window. Failures leave as
// exceptions whose texts are written to follow "View not opened: " in OpenView.
std::unique_ptr<OwnedDataWindow> ArchiveSourceWindow(const ViewSource& source, const std::optional<ChannelSettings>& channels,
                                                     const ArchiveOpener& openArchive)
{
    // An opener handed in takes the place of the usual opening; an empty function counts as none.
    const std::unique_ptr<Archive> archive =
        openArchive ? openArchive(source.archiveTarget) : OpenArchiveToPickFrom(source.archiveTarget.toStdString()).archive;
    const auto deviceId = archive->FindDevice(source.device.toStdString());
    if (!deviceId)
        throw std::runtime_error(QStringLiteral("the archive %1 has no device '%2'")
                                     .arg(QString::fromStdString(archive->Target().DisplayName()), source.device)
                                     .toStdString());
    // Clamped before the cast, because a cast alone would wrap: -5000 ms gives -5 s and so 0,
    // where the bare cast would give 4294967291. Milliseconds below a whole second are cut off at
    // both ends.
    ArchiveRange range;
    range.from = static_cast<uint32_t>(std::clamp<int64_t>(source.startMs / 1000, 0, UINT32_MAX));
    range.to = static_cast<uint32_t>(std::clamp<int64_t>(source.stopMs / 1000, 0, UINT32_MAX));
    // The same reading as Open Archive...: the question for a large range, the progress.
    ArchiveRangeDialogs load(*archive, nullptr);
    const auto table = load.Load(*deviceId, source.device, range);
    // No table stands for two refusals, the user's cancel and the declined question; the loader's
    // last outcome tells them apart.
    if (!table)
        throw std::runtime_error(load.Last() == ArchiveRangeDialogs::Outcome::Cancelled ? "the reading was cancelled"
                                                                                       : "the range is large and was declined");
    // The archive object ends with this function, so the places for channels and markers are built
    // from its target and opening, not from the object.
    auto window = ArchiveWindow(table, source.device, ArchiveChannelsPlace(archive->Target(), archive->Opening(), channels),
                                ArchiveMarkersPlace(archive->Target(), archive->Opening(), source.device));
    // Set so that SaveView accepts this window too. It records the range as it was read, clamped
    // and in whole seconds.
    window->SetSource(ArchiveViewSource(archive->Target(), source.device, range));
    return window;
}

}  // namespace

// Builds the window from the view's one source, then applies the view to it. Every refusal is an
// exception, and until the return the unique_ptr owns the window, so a view that does not fit
// takes its half-made window with it.
std::unique_ptr<OwnedDataWindow> OpenViewWindow(const SavedView& view, const std::optional<ChannelSettings>& channels,
                                                const ArchiveOpener& openArchive)
{
    // An empty list is refused here as well, which makes front() below valid.
    if (view.sources.size() != 1)
        throw std::runtime_error("a view of several sources is not opened by this program");
    const ViewSource& source = view.sources.front();
    std::unique_ptr<OwnedDataWindow> window = source.IsCsv() ? OpenCsvWindow(source.csvPath, SettingsFileChannels(channels))
                                                             : ArchiveSourceWindow(source, channels, openArchive);
    const QString problem = window->ApplyView(view);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    return window;
}

// The counterpart of ApplyView, used both for a saved file and for the device's last view. Without
// a source_ the view has no sources: enough for RestoreLastView, which applies it to a window
// already open, but not for OpenViewWindow.
SavedView DataWindow::CurrentView() const
{
    SavedView view;
    if (source_)
        view.sources.push_back(*source_);
    const auto [from, to] = chart_->ShownRange();
    view.fromMs = Ms(from);
    view.toMs = Ms(to);
    for (const Trace& trace : chart_->Traces())
        if (chart_->TraceShown(trace.Source().Name()))
            view.series.push_back(trace.Source().Name());
    const CursorPair& cursors = chart_->Cursors();
    if (cursors.First())
        view.firstCursorMs = Ms(*cursors.First());
    if (cursors.Second())
        view.secondCursorMs = Ms(*cursors.Second());
    // The machine's zone by no name: the name this system gives its own zone ("Etc/UTC") may be
    // none it opens by, and another machine opens the view in its own, as the device has it.
    view.zone = deviceZone_ == DisplayZone::Machine() ? QString() : deviceZone_.Name();
    view.utc = showUtc_->isChecked();
    view.chartShown = showChart_->isChecked();
    view.tableShown = showTable_->isChecked();
    return view;
}

// Returns an empty text when the view was applied, else the reason it was not. RestoreLastView
// passes false for `sides`, which leaves the chart and the table shown or hidden as they are.
QString DataWindow::ApplyView(const SavedView& view, bool sides)
{
    // Checked first: a view that does not fit changes nothing.
    const auto zone = view.zone.isEmpty() ? std::optional<DisplayZone>(DisplayZone()) : DisplayZone::Named(view.zone);
    if (!zone)
        return QStringLiteral("the view's zone '%1' is not known on this system").arg(view.zone);
    for (const std::string& id : view.series)
        if (!chart_->TraceNamed(id))
            return QStringLiteral("the view names no trace '%1'").arg(QString::fromStdString(id));
    CatchUp();
    SetZone(*zone);
    ShowUtc(view.utc);
    if (sides) {
        // The shown side first: one always stays.
        ShowChart(view.chartShown || !view.tableShown);
        ShowTable(view.tableShown);
        // Needed for a view of the table alone, applied while just the chart is shown: the chart
        // can go only once the table has come, so the first call is too early to hide it.
        ShowChart(view.chartShown);
    }
    // The traces are split into two lists, so one that the view does not name is hidden, not left
    // as it was. With traces A, B, C and a view of B, A and C are hidden; a view of no series
    // hides them all.
    const std::set<std::string> shown(view.series.begin(), view.series.end());
    std::vector<std::string> hidden;
    for (const Trace& trace : chart_->Traces())
        if (!shown.count(trace.Source().Name()))
            hidden.push_back(trace.Source().Name());
    chart_->SetTracesVisible(view.series, true);
    chart_->SetTracesVisible(hidden, false);
    // A cursor the view lacks is cleared, or one set earlier would stay as if it were the view's.
    // Dividing by 1000.0 keeps the fraction: 1500 ms is 1.5 s, not 1.
    if (view.firstCursorMs)
        chart_->SetCursorTime(*view.firstCursorMs / 1000.0);
    else
        chart_->Cursors().Clear();
    if (view.secondCursorMs)
        chart_->SetSecondCursorTime(*view.secondCursorMs / 1000.0);
    else
        chart_->Cursors().ClearSecond();
    // Last: the cursors' rows may have moved the view to show them.
    chart_->ShowTimeRange(view.fromMs / 1000.0, view.toMs / 1000.0);
    return QString();
}

bool DataWindow::SaveView(const QString& path)
{
    // Opening a view starts from its source, so a window without one has nothing to write that
    // OpenViewWindow could use. Refused before the file is touched.
    if (!source_) {
        Say(QStringLiteral("View not saved: a download's window cannot be opened again. Export it as CSV, open that and save its view."));
        return false;
    }
    try {
        SaveViewFile(path, CurrentView());
    } catch (const std::exception& error) {
        Say(QStringLiteral("View not saved: ") + QString::fromUtf8(error.what()));
        return false;
    }
    Say(QStringLiteral("Saved the view to ") + QDir::toNativeSeparators(path));
    return true;
}

// Loading, opening and applying may each throw; this window then says why and null is returned.
DataWindow* DataWindow::OpenView(const QString& path)
{
    try {
        // From release() on, the window owns itself through WA_DeleteOnClose, so the returned
        // pointer is good only until that window closes.
        DataWindow* opened = OpenViewWindow(LoadViewFile(path)).release();
        opened->setAttribute(Qt::WA_DeleteOnClose);
        opened->show();
        return opened;
    } catch (const std::exception& error) {
        Say(QStringLiteral("View not opened: ") + QString::fromUtf8(error.what()));
        return nullptr;
    }
}

// The view kept for this device, or nothing when the window has no device to keep views by, none
// was kept, or the kept text cannot be read. Both the offer and the restoring read it afresh from
// the settings.
std::optional<SavedView> DataWindow::LastView() const
{
    if (viewDevice_.isEmpty())
        return std::nullopt;
    const QSettings settings(SettingsOrganization, SettingsApplication);
    const QVariant kept = settings.value(LastViewKey(viewDevice_));
    if (!kept.isValid())
        return std::nullopt;
    try {
        return ReadViewJson(kept.toString().toUtf8());
    } catch (const ViewFileError&) {
        return std::nullopt;  // a damaged setting is no view to offer
    }
}

bool DataWindow::RestoreLastView()
{
    const auto view = LastView();
    if (!view) {
        Say(QStringLiteral("No last view of %1 is kept.").arg(viewDevice_.isEmpty() ? Device() : viewDevice_));
        return false;
    }
    // Goes through the same checks as a view from a file: a kept view naming a trace this window
    // lacks is reported and changes nothing.
    const QString problem = ApplyView(*view, false);
    Say(problem.isEmpty() ? QStringLiteral("Restored the last view of %1.").arg(viewDevice_)
                          : QStringLiteral("Last view not restored: ") + problem);
    return problem.isEmpty();
}

// Needs restoreLast_, so AddViewCommands must have run before it. The range in the menu text is
// written in the window's current zone and stays as written until the next call.
void DataWindow::OfferLastView()
{
    const auto view = LastView();
    restoreLast_->setEnabled(view.has_value());
    restoreLast_->setText(view ? QStringLiteral("Restore Last View (%1)").arg(RangeText(*view, Zone()))
                               : QStringLiteral("Restore Last View"));
    if (view)
        Say(QStringLiteral("The last view of %1 can be restored: File > Restore Last View (%2).")
                .arg(viewDevice_, restoreLast_->shortcut().toString(QKeySequence::NativeText)));
}

void DataWindow::KeepLastView() const
{
    // An empty table would otherwise replace the device's last useful view with one that shows
    // nothing.
    if (viewDevice_.isEmpty() || table_.Empty())
        return;
    // Overwrites the one view kept per device. The temporary QSettings writes its changes out when
    // it is destroyed at the end of the statement.
    QSettings(SettingsOrganization, SettingsApplication)
        .setValue(LastViewKey(viewDevice_), QString::fromUtf8(ViewJson(CurrentView())));
}

// The dialogs are function members, so the commands can run with other functions in their place.
// Each turns the empty path Qt returns on cancel into no value, which the commands take as nothing
// to do.
void DataWindow::SetViewDialogs()
{
    SaveViewDialog = [this](const QString& suggested) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save View"), suggested,
                                                          QStringLiteral("View (*.view.json)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    OpenViewDialog = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open View"), QString(),
                                                          QStringLiteral("View (*.view.json);;All files (*)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
}

void DataWindow::AddViewCommands(QMenu& file)
{
    // Borrows `file` for the length of this call; the connection it makes holds its own copy of
    // `handler`, so the command works after the function has returned.
    const auto command = [this, &file](const QString& text, const char* name, const char* keys,
                                       std::function<void()> handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(QLatin1String(keys)));
        // Added to the window as well as the menu, so the shortcut works from the window itself.
        addAction(action);
        file.addAction(action);
        connect(action, &QAction::triggered, this, [handler] { Application().Deliver(handler); });
        return action;
    };
    command(QStringLiteral("Save View..."), "save-view", "Ctrl+Shift+K", [this] {
        // The suggested name comes from the range of the whole table, not from the part the chart
        // shows.
        const DataRange range = RangeOf(table_, table_.Size(), Zone());
        if (const auto path = SaveViewDialog(SuggestedFileName(Device(), range, QStringLiteral("view.json"))))
            SaveView(*path);
    });
    command(QStringLiteral("Open View..."), "open-view", "Ctrl+Shift+V", [this] {
        if (const auto path = OpenViewDialog())
            OpenView(*path);
    });
    restoreLast_ = command(QStringLiteral("Restore Last View"), "restore-last-view", "Ctrl+Shift+L", [this] { RestoreLastView(); });
    // Stays disabled until OfferLastView finds a view to restore.
    restoreLast_->setEnabled(false);
}
