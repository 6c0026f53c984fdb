#pragma once
// The log's context-menu entries beyond editing, with their window-wide shortcuts: save the
// log, export the data sets, open the chart (the window's DataWindows), stop the download.
// The file dialog and the question before replacing a file can be replaced (tests answer
// them without a modal box).
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "download/LoggerDownload.h"
#include "platform/components/Controls.h"
#include "platform/components/Form.h"
#include "platform/components/Memo.h"
#include "records/DataSetTable.h"

class DataWindows;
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
    LoggerDownload& download;  // says when a download starts and ends
    TEdit& address;
    TEdit& port;
    DataSetTable& dataSets;  // the download's, cleared on Connect
    DataWindows& dataWindows;  // Chart... opens the one that follows the download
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
    // The name the data windows and the files give the device: the --device name, or by
    // default the window's address and port.
    std::function<std::string()> DeviceName;

    void SaveLog();
    void ExportDataSets();
    void OpenChart();

protected:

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
    QString folder_;  // where the last file was saved, offered again
};
