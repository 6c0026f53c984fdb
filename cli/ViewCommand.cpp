/*
 * Opens a saved view in a data window and either exports its chart or shows it until closed.
 */
#include "cli/ViewCommand.h"

#include <QApplication>

#include "cli/ArchiveCommands.h"
#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"

int RunView(const ClientOptions& options, std::ostream& status)
{
    std::unique_ptr<OwnedDataWindow> window;
    try {
        const SavedView view = LoadViewFile(QString::fromStdString(*options.viewPath));
        ArchiveOpener openArchive;
        // The name the view passes in is ignored: the archive of the command line takes its place.
        if (options.archive)
            openArchive = [&options](const QString&) { return OpenArchive(options, true); };
        window = OpenViewWindow(view, options.channels, openArchive);
        if (options.chartPath) {
            window->Chart().Export(QString::fromStdString(*options.chartPath), options.chartWidth, options.chartHeight);
            status << "status: chart written\n";
            return 0;
        }
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
    // The window deletes itself on closing, so the pointer has to give up ownership first, or it
    // would be deleted twice.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window.release()->show();
    return QApplication::exec();
}
