#include "chart/OpenedTables.h"

#include <QFileInfo>

#include "records/DataSetCsvReader.h"

OwnedDataWindow::OwnedDataWindow(std::shared_ptr<const DataSetTable> owned, const QString& name, QWidget* parent)
    : OwnedTable(std::move(owned)), DataWindow(*table, parent)
{
    DeviceName = [name] { return name; };
    CatchUp();
}

std::unique_ptr<OwnedDataWindow> OpenCsvWindow(const QString& path)
{
    auto table = std::make_unique<DataSetTable>();
    ReadDataSetsCsvFile(path, *table);
    return std::make_unique<OwnedDataWindow>(std::move(table), QFileInfo(path).completeBaseName());
}
