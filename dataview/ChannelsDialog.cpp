/*
 * Edits the channel settings of a device as text and check boxes and turns them back into a
 * ChannelSettings. Show() writes settings into the widgets and Settings() parses and checks them
 * again; the widgets themselves are the only state in between. Load... goes through Show(), while
 * Save As... and OK go through Settings(), so neither gets past a value that cannot be kept. Both
 * directions find a channel's row by its Ordinal() and write or read numbers in the C locale.
 * Failures end up as text in problem_ instead of a message box.
 */
#include "dataview/ChannelsDialog.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <stdexcept>

#include "records/ChannelSettingsFile.h"
#include "records/DisplayZone.h"

namespace {

const QString FileFilter = QStringLiteral("Channels files (*.ini);;All files (*)");

// A number as the file writes it: the shortest text that reads back the same.
QString NumberText(double value)
{
    // Tries 1 to 16 significant digits and stops at the first text that parses back to the same
    // double: 0.25 fails with one digit and passes with two. The 'g' format may choose an
    // exponent, so 120 becomes 1.2e+02, which Settings() reads as 120 again.
    for (int digits = 1; digits < 17; ++digits)
        if (QString::number(value, 'g', digits).toDouble() == value)
            return QString::number(value, 'g', digits);
    // 17 significant digits are enough to bring back any finite double exactly.
    return QString::number(value, 'g', 17);
}

// A cell the user can select but not type into. The new item has no owner until setItem() gives it
// to the table.
QTableWidgetItem* Fixed(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The zones the completer offers: the system's names, those Qt makes of bare offsets left out.
QStringList ZoneNames()
{
    QStringList names;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        if (DisplayZone::Named(QString::fromUtf8(id)))
            names << QString::fromUtf8(id);
    names.removeDuplicates();
    return names;
}

}  // namespace

ChannelsDialog::ChannelsDialog(const ChannelSettings& channels, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Channels"));
    auto* layout = new QVBoxLayout(this);
    auto* device = new QFormLayout;
    timeZone_ = new QLineEdit(this);
    timeZone_->setObjectName(QStringLiteral("channels-time-zone"));
    timeZone_->setPlaceholderText(QStringLiteral("the machine's zone"));
    timeZone_->setToolTip(QStringLiteral("An IANA name such as Europe/Berlin, or UTC; empty: the machine's zone"));
    // The completer only suggests names. The field still takes any text, and an unknown zone is
    // caught in Settings().
    auto* completer = new QCompleter(ZoneNames(), timeZone_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    timeZone_->setCompleter(completer);
    device->addRow(QStringLiteral("Time zone:"), timeZone_);
    gap_ = new QLineEdit(this);
    gap_->setObjectName(QStringLiteral("channels-gap"));
    auto* gapRow = new QHBoxLayout;
    gapRow->addWidget(gap_);
    gapRow->addWidget(new QLabel(QStringLiteral("s (0: from the data)"), this));
    device->addRow(QStringLiteral("Gap after"), gapRow);
    layout->addLayout(device);
    // One row for each channel, created up front; Show() fills the rows with items, and Settings()
    // relies on finding an item in each cell it reads.
    table_ = new QTableWidget(ChannelCount, ColumnCount, this);
    table_->setObjectName(QStringLiteral("channels-table"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Channel"), QStringLiteral("Name"), QStringLiteral("Unit"), QStringLiteral("Scale"),
         QStringLiteral("Offset"), QStringLiteral("Decimals"), QStringLiteral("Low"), QStringLiteral("High"),
         QStringLiteral("Shown")});
    table_->horizontalHeaderItem(DecimalsColumn)->setToolTip(QStringLiteral("0 to 9; empty: as many as the scale needs"));
    for (const int column : {LowColumn, HighColumn})
        table_->horizontalHeaderItem(column)->setToolTip(
            QStringLiteral("A limit in the channel's unit, drawn on the chart and counted in the statistics; empty: none"));
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    layout->addWidget(table_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("channels-problem"));
    problem_->setTextFormat(Qt::PlainText);  // it may quote a name
    problem_->setWordWrap(true);
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* load = buttons->addButton(QStringLiteral("Load..."), QDialogButtonBox::ActionRole);
    load->setObjectName(QStringLiteral("channels-load"));
    QPushButton* save = buttons->addButton(QStringLiteral("Save As..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("channels-save"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChannelsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChannelsDialog::reject);

    // The buttons call these two members at the time of the click, so a function assigned after
    // construction takes the place of the file dialog.
    OpenFileDialog = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load Channels"), QString(), FileFilter);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    SaveFileDialog = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Channels As"), QString(), FileFilter);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    connect(load, &QPushButton::clicked, this, [this] {
        if (const auto path = OpenFileDialog())
            LoadFile(*path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (const auto path = SaveFileDialog())
            SaveFile(*path);
    });
    // Must come after the fields, the table and problem_ exist, as it writes to all of them.
    Show(channels);
    resize(720, 560);
}

// May be called again at any time: setItem() deletes the item it replaces, so a second call leaves
// no old cells behind. Edits not yet taken through Settings() are overwritten.
void ChannelsDialog::Show(const ChannelSettings& channels)
{
    timeZone_->setText(QString::fromStdString(channels.TimeZone()));
    // Shortest, never in exponent form: 120, not 1.2e+02.
    gap_->setText(QLocale::c().toString(channels.GapSeconds(), 'f', QLocale::FloatingPointShortest));
    for (const ChannelId& id : AllChannels()) {
        // The ordinal is the row, here and in Settings(). Sorting the table or moving its items
        // would attach a row's values to another channel.
        const int row = id.Ordinal();
        const ChannelSetting& setting = channels.Of(id);
        table_->setItem(row, ChannelColumn, Fixed(QString::fromStdString(id.Text())));
        table_->setItem(row, NameColumn, new QTableWidgetItem(QString::fromStdString(setting.name)));
        table_->setItem(row, UnitColumn, new QTableWidgetItem(QString::fromStdString(setting.unit)));
        // A bit has neither scale nor offset.
        table_->setItem(row, ScaleColumn, id.IsBit() ? Fixed(QString()) : new QTableWidgetItem(NumberText(setting.scale)));
        table_->setItem(row, OffsetColumn, id.IsBit() ? Fixed(QString()) : new QTableWidgetItem(NumberText(setting.offset)));
        // Automatic decimals are shown as an empty cell, which Settings() leaves at the setting's
        // default; a fixed count such as 2 is shown as its digits.
        const QString decimals =
            setting.decimals == ChannelSetting::AutomaticDecimals ? QString() : QString::number(setting.decimals);
        table_->setItem(row, DecimalsColumn, id.IsBit() ? Fixed(QString()) : new QTableWidgetItem(decimals));
        const auto limit = [](const std::optional<double>& value) { return value ? NumberText(*value) : QString(); };
        table_->setItem(row, LowColumn, id.IsBit() ? Fixed(QString()) : new QTableWidgetItem(limit(setting.low)));
        table_->setItem(row, HighColumn, id.IsBit() ? Fixed(QString()) : new QTableWidgetItem(limit(setting.high)));
        // Its text is read-only, but the check box can still be ticked.
        auto* shown = Fixed(QString());
        shown->setFlags(shown->flags() | Qt::ItemIsUserCheckable);
        shown->setCheckState(setting.shown ? Qt::Checked : Qt::Unchecked);
        table_->setItem(row, ShownColumn, shown);
    }
    // A message from an earlier attempt no longer fits the new rows.
    problem_->clear();
}

// Checks the time zone, then the gap, then the channels in the order of AllChannels(), and stops
// at the first problem, so one message is shown at a time. The settings are built in a local
// object, so a failure hands out nothing half filled.
std::optional<ChannelSettings> ChannelsDialog::Settings()
{
    ChannelSettings channels;
    // The C locale takes a decimal point whatever the user's locale is, which matches what Show()
    // writes: 0.5, not 0,5.
    const QLocale c = QLocale::c();
    try {
        // SetTimeZone() reports a name it refuses by throwing std::invalid_argument; its text is
        // passed on to the user.
        channels.SetTimeZone(timeZone_->text().trimmed().toStdString());
    } catch (const std::invalid_argument& error) {
        problem_->setText(QStringLiteral("Time zone: ") + QString::fromStdString(error.what()));
        timeZone_->setFocus();
        return std::nullopt;
    }
    bool gapRead = false;
    const double gap = c.toDouble(gap_->text().trimmed(), &gapRead);
    const std::string gapProblem = gapRead ? GapSecondsProblem(gap) : "the gap is no number";
    if (!gapProblem.empty()) {
        problem_->setText(QStringLiteral("Gap: ") + QString::fromStdString(gapProblem));
        gap_->setFocus();
        return std::nullopt;
    }
    channels.SetGapSeconds(gap);
    for (const ChannelId& id : AllChannels()) {
        const int row = id.Ordinal();
        ChannelSetting setting;
        setting.name = table_->item(row, NameColumn)->text().toStdString();
        setting.unit = table_->item(row, UnitColumn)->text().toStdString();
        setting.shown = table_->item(row, ShownColumn)->checkState() == Qt::Checked;
        bool ok = true;
        // A bit keeps the default scale and offset of a new ChannelSetting, as its cells are empty
        // and locked.
        if (!id.IsBit()) {
            setting.scale = c.toDouble(table_->item(row, ScaleColumn)->text().trimmed(), &ok);
            // The offset is read only after a good scale; otherwise a readable offset would set ok
            // back to true and hide the bad scale.
            if (ok)
                setting.offset = c.toDouble(table_->item(row, OffsetColumn)->text().trimmed(), &ok);
        }
        bool whole = true;
        const QString decimals = id.IsBit() ? QString() : table_->item(row, DecimalsColumn)->text().trimmed();
        // toInt() refuses a fraction, so 2.5 clears whole. Whether a whole number lies in the
        // allowed range is left to ChannelSettingProblem().
        if (!decimals.isEmpty())
            setting.decimals = decimals.toInt(&whole);
        bool limitsRead = true;
        for (const int column : {LowColumn, HighColumn}) {
            const QString text = id.IsBit() ? QString() : table_->item(row, column)->text().trimmed();
            // An empty cell leaves the limit unset, which is not the same as a limit of 0.
            if (text.isEmpty())
                continue;
            bool read = false;
            (column == LowColumn ? setting.low : setting.high) = c.toDouble(text, &read);
            // Gathers both columns: a good High does not make up for an unreadable Low.
            limitsRead = limitsRead && read;
        }
        // The first matching cause wins. ChannelSettingProblem() is evaluated only when all the
        // numbers were read, so it never judges the 0 that a failed conversion leaves behind.
        const std::string problem = !ok           ? "a scale or offset is no number"
                                    : !whole      ? "the decimals are no whole number"
                                    : !limitsRead ? "a limit is no number"
                                                  : ChannelSettingProblem(id, setting);
        if (!problem.empty()) {
            problem_->setText(QString::fromStdString(id.Text() + ": " + problem));
            // Moves to the row at fault, to its name cell, whichever column caused the problem.
            table_->setCurrentCell(row, NameColumn);
            return std::nullopt;
        }
        channels.Set(id, setting);
    }
    problem_->clear();
    return channels;
}

QString ChannelsDialog::ProblemText() const
{
    return problem_->text();
}

bool ChannelsDialog::LoadFile(const QString& path)
{
    try {
        // The file is read completely before Show() runs, so a file that cannot be read leaves the
        // rows as they were.
        Show(ReadChannelSettingsFile(path));
        return true;
    } catch (const std::exception& error) {
        problem_->setText(QStringLiteral("Cannot load '%1': %2").arg(path, QString::fromStdString(error.what())));
        return false;
    }
}

bool ChannelsDialog::SaveFile(const QString& path)
{
    // Saves what the dialog shows now, accepted or not. When a value is refused, Settings() has
    // already put up the message.
    const std::optional<ChannelSettings> channels = Settings();
    if (!channels)
        return false;
    try {
        SaveChannelSettingsFile(path, *channels);
        return true;
    } catch (const std::exception& error) {
        problem_->setText(QString::fromStdString(error.what()));
        return false;
    }
}

// OK closes the dialog only if the settings can be built; otherwise it stays open with the problem
// shown. The result is dropped here, so whoever wants it calls Settings().
void ChannelsDialog::accept()
{
    if (Settings())
        QDialog::accept();
}
