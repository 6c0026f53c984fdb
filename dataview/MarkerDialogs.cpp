/*
 * Asks for a marker's words and lists markers to act on, without storing or changing a marker
 * itself. AskMarker runs the first dialog modally and returns what was typed once the name passes
 * the check. The list dialog is driven from outside: Fill gives it the markers, and its buttons
 * pass the chosen marker's id to the caller's functions, after which the caller has to call Fill
 * again for a change to show. Row numbers are turned into ids through ids_, which runs parallel to
 * the table's rows.
 */
#include "dataview/MarkerDialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

MarkerDialog::MarkerDialog(QWidget* parent, const QString& when, const MarkerWords& words) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Marker"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("At %1").arg(when), this));
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    name_ = new QLineEdit(words.name, this);
    name_->setObjectName(QStringLiteral("marker-name"));
    name_->setMaxLength(MaxMarkerNameLength);
    nameLabel->setBuddy(name_);
    auto* noteLabel = new QLabel(QStringLiteral("N&ote:"), this);
    note_ = new QPlainTextEdit(words.note, this);
    note_->setObjectName(QStringLiteral("marker-note"));
    // Tab leaves the note for the buttons, as in the other fields.
    note_->setTabChangesFocus(true);
    noteLabel->setBuddy(note_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("marker-error"));
    error_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &MarkerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MarkerDialog::reject);
    for (QWidget* widget : {static_cast<QWidget*>(nameLabel), static_cast<QWidget*>(name_),
                            static_cast<QWidget*>(noteLabel), static_cast<QWidget*>(note_),
                            static_cast<QWidget*>(error_), static_cast<QWidget*>(buttons)})
        layout->addWidget(widget);
    name_->setFocus();
}

MarkerWords MarkerDialog::Words() const
{
    // The name loses spaces at both ends, while the note is kept exactly as typed.
    return {name_->text().trimmed(), note_->toPlainText()};
}

QString MarkerDialog::ProblemText() const
{
    return error_->isHidden() ? QString() : error_->text();
}

void MarkerDialog::accept()
{
    // The check sees the trimmed name, the same one the caller gets, so a name of blanks is judged
    // as an empty one.
    const QString problem = MarkerNameProblem(Words().name);
    if (!problem.isEmpty()) {
        // Turns the reason into a sentence: a reason "too long" would be shown as "Too long."
        error_->setText(problem.left(1).toUpper() + problem.mid(1) + QLatin1Char('.'));
        error_->show();
        name_->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<MarkerWords> AskMarker(QWidget* parent, const QString& when, const MarkerWords& words)
{
    MarkerDialog dialog(parent, when, words);
    // The fields are read while the dialog still exists; a cancelled one gives nullopt, which
    // differs from words that are empty.
    return dialog.exec() == QDialog::Accepted ? std::optional<MarkerWords>(dialog.Words()) : std::nullopt;
}

// The functions are moved into actions_ before the body runs, so everything below must use
// actions_; the parameter is left without them.
MarkersDialog::MarkersDialog(QWidget* parent, Actions actions) : QDialog(parent), actions_(std::move(actions))
{
    setWindowTitle(QStringLiteral("Markers"));
    resize(520, 360);
    auto* layout = new QVBoxLayout(this);
    list_ = new QTableWidget(0, ColumnCount, this);
    list_->setObjectName(QStringLiteral("markers-list"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Name")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTabKeyNavigation(false);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(this);
    // Makes a button that acts on the marker chosen at the moment of the click, not when the
    // button was made. The inner lambda copies act, because the reference ends with this helper
    // call. With no row chosen or no function given, a click does nothing. ActionRole buttons
    // neither accept nor reject, so the list stays open.
    const auto button = [&](const QString& text, const char* name, const std::function<void(int64_t)>& act) {
        QPushButton* push = buttons->addButton(text, QDialogButtonBox::ActionRole);
        push->setObjectName(QLatin1String(name));
        connect(push, &QPushButton::clicked, this, [this, act] {
            if (const auto id = Chosen(); id && act)
                act(*id);
        });
    };
    button(QStringLiteral("&Go To"), "marker-go-to", actions_.goTo);
    button(QStringLiteral("&Edit..."), "marker-edit", actions_.edit);
    button(QStringLiteral("&Delete"), "marker-delete", actions_.remove);
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The clicked row is checked against ids_ before it is used as an index. Double click goes
        // by the row it hit and does not ask Chosen().
        if (row >= 0 && static_cast<size_t>(row) < ids_.size() && actions_.goTo)
            actions_.goTo(ids_[static_cast<size_t>(row)]);
    });
}

void MarkersDialog::Fill(const std::vector<Marker>& markers)
{
    // Must be read before ids_ is cleared, since Chosen() looks the id up there.
    const std::optional<int64_t> chosen = Chosen();
    list_->setRowCount(static_cast<int>(markers.size()));
    ids_.clear();
    for (const Marker& marker : markers) {
        // The size before the push is this marker's row, which keeps ids_[row] the id of the
        // marker shown in that row. The rows follow the order of the vector given; nothing sorts
        // them here.
        const int row = static_cast<int>(ids_.size());
        ids_.push_back(marker.id);
        const QString tip = marker.note.isEmpty() ? marker.name : marker.name + QLatin1Char('\n') + marker.note;
        auto* time = new QTableWidgetItem(actions_.timeText ? actions_.timeText(marker.timeMs) : QString());
        auto* name = new QTableWidgetItem(marker.name);
        for (QTableWidgetItem* item : {time, name})
            item->setToolTip(tip);
        list_->setItem(row, TimeColumn, time);
        list_->setItem(row, NameColumn, name);
        // The choice is followed by id, not by row: if a marker is added ahead of the chosen one
        // in row 2, the selection moves to row 3.
        if (chosen && *chosen == marker.id)
            list_->selectRow(row);
    }
    list_->resizeColumnToContents(TimeColumn);
}

std::optional<int64_t> MarkersDialog::Chosen() const
{
    const int row = list_->currentRow();
    // A table can have a current row that is not selected, for example after the selection was
    // cleared, so being current is not enough for Edit or Delete to act on it.
    if (row < 0 || static_cast<size_t>(row) >= ids_.size() || !list_->selectionModel()->isRowSelected(row, {}))
        return std::nullopt;
    return ids_[static_cast<size_t>(row)];
}
