/*
 * Puts four actions on the window and its log and carries out what they start: saving the log,
 * exporting the data sets, opening the data window and stopping the download. Both saves take one
 * path: a suggested name, the file dialog, the replace question, then an atomic write. Data
 * windows made later get the same action objects, so a single enabled state holds in them all. The
 * window's parts are held by reference and must outlive this object, whose destructor still uses
 * one.
 */
#include "ui/LogMenu.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

#include "dataview/DataContext.h"
#include "dataview/DataWindow.h"
#include "platform/components/Application.h"
#include "records/AtomicSave.h"
#include "records/DataSetCsvExport.h"
#include "ui/DataWindows.h"
#include "ui/MenuShortcutsFirst.h"

namespace {

std::optional<SaveDialogAnswer> StandardSaveDialog(QWidget* parent, const SaveDialogRequest& request)
{
    QFileDialog dialog(parent, request.caption, request.suggestedPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(request.filters);
    // The replace question comes from LogMenu, so that it can be answered in tests too.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // indexOf gives -1 for a filter that is not in the request; the max turns that into 0, the
    // first filter.
    return SaveDialogAnswer{dialog.selectedFiles().first(),
                            static_cast<int>(std::max<qsizetype>(0, request.filters.indexOf(dialog.selectedNameFilter())))};
}

bool StandardReplaceQuestion(QWidget* parent, const QString& path)
{
    const QString text = QStringLiteral("'%1' already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    // No is the default button, so a stray Enter keeps the existing file.
    return QMessageBox::question(parent, QStringLiteral("Confirm Save As"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

LogMenu::LogMenu(const LogMenuParts& parts)
    : parts_(parts), folder_(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    QWidget* window = parts_.window.Widget();
    SaveDialog = [window](const SaveDialogRequest& request) { return StandardSaveDialog(window, request); };
    ReplaceQuestion = [window](const QString& path) { return StandardReplaceQuestion(window, path); };
    // Reads the fields at each call, so the name follows later edits of address or port.
    DeviceName = [this] { return parts_.address.Text() + ":" + parts_.port.Text(); };

    saveLog_ = AddEntry(QStringLiteral("Save Log As..."), "save-log", QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                        &LogMenu::SaveLog);
    exportDataSets_ = AddEntry(QStringLiteral("Export Data Sets..."), "export-data-sets",
                               QKeySequence(QStringLiteral("Ctrl+E")), &LogMenu::ExportDataSets);
    chart_ = AddEntry(QStringLiteral("Chart..."), "chart", QKeySequence(QStringLiteral("Ctrl+T")), &LogMenu::OpenChart);
    stopDownload_ = AddEntry(QStringLiteral("Stop Download"), "stop-download", QKeySequence(Qt::Key_Escape),
                             &LogMenu::StopDownload);
    // Takes its own list of the actions, so all four must have been made by now.
    shortcutsFirst_ = new MenuShortcutsFirst({saveLog_, exportDataSets_, chart_, stopDownload_}, this);
    shortcutsFirst_->AddWindow(window);
    // Stop Download is there exactly while a download runs.
    connect(&parts_.download, &LoggerDownload::started, this, [this] { UpdateStopDownload(); });
    connect(&parts_.download, &LoggerDownload::ended, this, [this] { UpdateStopDownload(); });
    // The signals tell only of changes; this call sets the state to start with.
    UpdateStopDownload();
    // The entries answer their shortcuts in the data window too.
    parts_.dataWindows.Made = [this](DataWindow& window) {
        window.addActions({saveLog_, exportDataSets_, chart_, stopDownload_});
        shortcutsFirst_->AddWindow(&window);
    };
}

LogMenu::~LogMenu()
{
    // The callback holds this object's pointer, so a data window made after this point must not
    // reach it.
    parts_.dataWindows.Made = {};
}

QAction* LogMenu::AddEntry(const QString& text, const char* name, const QKeySequence& shortcut,
                           void (LogMenu::*handler)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    // Qt may hide shortcuts in context menus, depending on the platform's style; this asks for
    // them to be shown.
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, [this, handler] { Application().Deliver([&] { (this->*handler)(); }); });
    parts_.window.Widget()->addAction(action);  // the shortcut works wherever the focus is in the window
    parts_.log.AddContextMenuAction(action);
    return action;
}

void LogMenu::UpdateStopDownload()
{
    // The enabled state also decides who gets Escape: MenuShortcutsFirst passes over disabled
    // entries, so with no download running the key stays with the focused control.
    stopDownload_->setEnabled(parts_.downloadRunning());
}

void LogMenu::OpenChart()
{
    parts_.dataWindows.Open();
}

void LogMenu::StopDownload()
{
    parts_.stopDownload();
}

// A cancelled dialog, an empty path and a No to the replace question all give nothing, and the
// caller then writes no file. A No ends the whole save; the dialog does not come back.
std::optional<SaveDialogAnswer> LogMenu::AskForPath(const SaveDialogRequest& request)
{
    std::optional<SaveDialogAnswer> answer = SaveDialog(request);
    if (!answer || answer->path.isEmpty())
        return std::nullopt;
    if (QFileInfo::exists(answer->path) && !ReplaceQuestion(answer->path))
        return std::nullopt;
    // Remembered before the file is written, so the next dialog starts in this folder even if the
    // write fails.
    folder_ = QFileInfo(answer->path).absolutePath();
    return answer;
}

QString LogMenu::SuggestedName(const char* suffix) const
{
    // The device and the range of the data sets at the download's offset, as the log shows
    // them: press-1_2010-05-01_0000+0200_2010-05-31_2359+0200.csv
    const DataSetTable& table = parts_.dataSets;
    // The last data set's offset sets the zone for both ends of the range; an empty table has no
    // last row, so it gets offset 0.
    const DisplayZone zone = DisplayZone::FixedOffset(table.Empty() ? 0 : table.UtcOffset(table.Size() - 1));
    return SuggestedFileName(QString::fromStdString(DeviceName()), RangeOf(table, table.Size(), zone),
                             QLatin1String(suffix));
}

void LogMenu::SaveLog()
{
    // The filter chosen here changes nothing: the log is written as the same text either way.
    const auto answer = AskForPath({QStringLiteral("Save Log As"), QDir(folder_).filePath(SuggestedName("txt")),
                                    {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}});
    if (!answer)
        return;
    // What has arrived so far, what the user typed included, as the log shows it.
    const std::string text = parts_.log.Text();
    SaveAtomically(answer->path, [&text](QIODevice& file) { return WriteAll(file, text); });
}

void LogMenu::ExportDataSets()
{
    const char localeSeparator = LocaleCsvSeparator(QLocale());
    // The order matters: the separator is chosen below by the index in this list, and index 0 is
    // also what an unrecognised filter becomes.
    const QStringList filters{
        QStringLiteral("CSV, RFC 4180: comma-separated (*.csv)"),
        QStringLiteral("CSV for spreadsheets in this locale: separated by '%1' (*.csv)").arg(QLatin1Char(localeSeparator)),
    };
    const auto answer =
        AskForPath({QStringLiteral("Export Data Sets"), QDir(folder_).filePath(SuggestedName("csv")), filters});
    if (!answer)
        return;
    // In a locale whose separator is ';', index 1 writes ';' and index 0 writes CsvComma.
    const char separator = answer->filterIndex == 1 ? localeSeparator : CsvComma;
    // The table is read after the dialog has closed, so rows that arrived while it was open are
    // exported too, although the suggested name was made before them.
    const DataSetTable& table = parts_.dataSets;
    SaveAtomically(answer->path,
                   [&table, separator](QIODevice& file) { return WriteDataSetsCsv(table, file, separator); });
}
