#pragma once
// The data window's Channels dialog: the device's time zone (with a completer of the system's
// zones; an unknown name is refused) and its gap, then a table of every channel with its name, unit, scale,
// offset, decimals and whether it is shown, Load... and Save As... in the channels file format, and OK
// that takes the settings only when every row can be kept (else it says which row and why).
#include <QDialog>

#include <functional>
#include <optional>

#include "records/ChannelSettings.h"

class QLabel;
class QLineEdit;
class QTableWidget;

class ChannelsDialog : public QDialog {
    Q_OBJECT
public:
    enum Column {
        ChannelColumn,
        NameColumn,
        UnitColumn,
        ScaleColumn,
        OffsetColumn,
        DecimalsColumn,  // empty: as many as the scale needs
        LowColumn,       // a counter's limits in its unit; empty: none
        HighColumn,
        ShownColumn,
        ColumnCount
    };

    explicit ChannelsDialog(const ChannelSettings& channels, QWidget* parent = nullptr);

    QTableWidget& Table() const { return *table_; }
    // The rows as settings; nothing, and the problem shown, when a row cannot be kept.
    std::optional<ChannelSettings> Settings();
    // Fills the rows from settings (Load... does this with a file's).
    void Show(const ChannelSettings& channels);
    QString ProblemText() const;

    // Load... and Save As...: reads or writes a channels file, the problem shown on failure.
    bool LoadFile(const QString& path);
    bool SaveFile(const QString& path);

    // The file dialogs; tests replace them. Nothing: cancelled.
    std::function<std::optional<QString>()> OpenFileDialog;
    std::function<std::optional<QString>()> SaveFileDialog;

    void accept() override;

private:
    QLineEdit* timeZone_ = nullptr;  // the device's, above the channels
    QLineEdit* gap_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* problem_ = nullptr;
};
