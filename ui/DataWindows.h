#pragma once
// The window's data windows: the one that follows the download (opened by the log's Chart...
// entry, then kept, following the downloads, until the window goes), and the downloads that
// Connect took away from the window, listed in its Open > Earlier Downloads. Each shows the
// channels of its own device.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "download/LoggerDownload.h"
#include "platform/components/Controls.h"
#include "records/DataSetTable.h"

struct ChannelsPlace;
struct MarkersPlace;
class DataWindow;
class EarlierDownloads;

// The parts of the window the data windows follow.
struct DataWindowsParts {
    LoggerDownload& download;  // says when a download starts and ends, and how it ended
    DataSetTable& dataSets;  // the download's, cleared on Connect
    // The name the data windows and their files give the device.
    std::function<std::string()> deviceName;
};

class DataWindows : public QObject {
    Q_OBJECT
public:
    explicit DataWindows(const DataWindowsParts& parts);
    ~DataWindows() override;

    // The data window (chart and table) once opened; it is kept, following the downloads,
    // until the form goes.
    DataWindow* Chart() const { return chartWindow_.get(); }
    // The downloads that Connect took away from the form, listed in the data window.
    EarlierDownloads& Earlier() const { return *earlier_; }
    // Where the data windows find each device's channels and keep their edits (the archive
    // in use, or by default the user's settings file; --channels given there).
    void SetChannelsPlace(std::shared_ptr<ChannelsPlace> place);
    // Where the data window keeps each device's markers (the archive in use); by default
    // nowhere: they last while the window shows that device's download.
    using MarkersPlaces = std::function<std::shared_ptr<MarkersPlace>(const QString& device)>;
    void SetMarkersPlace(MarkersPlaces places);

    // Shows the data window, made the first time, raised and caught up with the download.
    void Open();
    // Told once the data window is made, before it is first shown.
    std::function<void(DataWindow& window)> Made;

protected:
    void Started();
    void Ended(const DownloadEnd& end);

private:
    QString DeviceName() const { return QString::fromStdString(parts_.deviceName()); }

    const DataWindowsParts parts_;
    std::unique_ptr<DataWindow> chartWindow_;
    EarlierDownloads* earlier_ = nullptr;
    QString startedDevice_;  // the device of the download running or last started
    QString endedDevice_;    // the device of the download that ended last
    QString endedText_;      // how it ended, with its count of data sets
    std::shared_ptr<ChannelsPlace> channelsPlace_;
    QString channelsDevice_;  // whose channels and markers the data window shows
    MarkersPlaces markersPlaces_;
};
