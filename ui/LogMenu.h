#pragma once
// The log's context-menu entries beyond editing, with their window-wide shortcuts: save the
// log, export the data sets, open the chart, stop the download. The file dialog and the
// question before replacing a file can be replaced (tests answer them without a modal box).
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "platform/components/Controls.h"
#include "platform/components/Form.h"
#include "platform/components/Memo.h"
#include "records/DataSetTable.h"

struct ChannelsPlace;
class DataWindow;
class EarlierDownloads;
class MenuShortcutsFirst;
class QAction;

struct SaveDialogRequest {
    QString caption;
    QString suggestedPath;
    QStringList filters;  // "Description (*.ext)", the first one chosen at first
};

struct SaveDialogAnswer {
    QString path;
    int filterIndex = 0;  // which of the request's filters the user chose
};

// The parts of the window the entries work on.
struct LogMenuParts {
    TForm& window;
    TMemo& log;
    TButton& connect;  // disabled exactly while a download runs
    TStatusBar& status;
    TEdit& address;
    TEdit& port;
    DataSetTable& dataSets;  // the download's, cleared on Connect
    std::function<bool()> downloadRunning;
    std::function<void()> stopDownload;
};

class LogMenu : public QObject {
    Q_OBJECT
public:
    // Adds the entries to the window's log and their shortcuts to the window.
    explicit LogMenu(const LogMenuParts& parts);
    ~LogMenu() override;

    // Nothing: the user cancelled.
    std::function<std::optional<SaveDialogAnswer>(const SaveDialogRequest&)> SaveDialog;
    // True: replace the existing file at the path.
    std::function<bool(const QString& path)> ReplaceQuestion;

    QAction* SaveLogAction() const { return saveLog_; }
    QAction* ExportDataSetsAction() const { return exportDataSets_; }
    QAction* ChartAction() const { return chart_; }
    QAction* StopDownloadAction() const { return stopDownload_; }
    // The data window (chart and table) once opened; it is kept, following the downloads,
    // until the form goes.
    DataWindow* Chart() const { return chartWindow_.get(); }
    // The downloads that Connect took away from the form, listed in the data window.
    EarlierDownloads& Earlier() const { return *earlier_; }
    // The name the data window and its files give the device: the --device name, or by
    // default the window's address and port.
    std::function<std::string()> DeviceName;
    // Where the data windows find each device's channels and keep their edits (the archive
    // in use, or by default the user's settings file; --channels given there).
    void SetChannelsPlace(std::shared_ptr<ChannelsPlace> place);

    void SaveLog();
    void ExportDataSets();
    void OpenChart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddEntry(const QString& text, const char* name, const QKeySequence& shortcut,
                      void (LogMenu::*handler)());
    // The chosen path, after the question when it exists; nothing when the user declined.
    std::optional<SaveDialogAnswer> AskForPath(const SaveDialogRequest& request);
    void StopDownload();
    void UpdateStopDownload();
    // The name a file dialog suggests: the device and the range of the data sets.
    QString SuggestedName(const char* suffix) const;

    const LogMenuParts parts_;
    QAction* saveLog_ = nullptr;
    QAction* exportDataSets_ = nullptr;
    QAction* chart_ = nullptr;
    QAction* stopDownload_ = nullptr;
    MenuShortcutsFirst* shortcutsFirst_ = nullptr;
    std::unique_ptr<DataWindow> chartWindow_;
    QString folder_;  // where the last file was saved, offered again
    EarlierDownloads* earlier_ = nullptr;
    QString startedDevice_;  // the device of the download running or last started
    QString endedDevice_;    // the device of the download that ended last
    std::shared_ptr<ChannelsPlace> channelsPlace_;
    QString channelsDevice_;  // whose channels the data window shows
};
