#pragma once
// Data windows over tables of their own: a CSV of this program opened again, an earlier
// download. The table lives at least as long as its window and never in the main window, so
// a Connect there, which clears its own table, leaves it as it is.
#include <QString>

#include <memory>

#include "chart/DataWindow.h"
#include "records/DataSetTable.h"

struct ChannelsPlace;

// Holds the table before the window is built and drops it after the window is gone.
struct OwnedTable {
    explicit OwnedTable(std::shared_ptr<const DataSetTable> owned) : table(std::move(owned)) {}
    std::shared_ptr<const DataSetTable> table;
};

class OwnedDataWindow : private OwnedTable, public DataWindow {
public:
    // Shows `table` under the name `name` (the file's or the device's).
    OwnedDataWindow(std::shared_ptr<const DataSetTable> table, const QString& name, QWidget* parent = nullptr);

    const DataSetTable& OwnTable() const { return *table; }
};

// Reads a CSV of this program into a window of its own, named after the file, showing the
// channels that `place` (null: the user's settings file) has for the file's device
// (DeviceOfFile). Throws DataSetCsvError (line and column) or std::runtime_error ("Cannot
// open 'PATH': ...").
std::unique_ptr<OwnedDataWindow> OpenCsvWindow(const QString& path, std::shared_ptr<ChannelsPlace> place = nullptr);
