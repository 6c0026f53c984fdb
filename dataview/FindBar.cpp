/*
 * Searches a table for an expression typed in a field, and either steps from hit to hit or lists
 * them all. Each search parses the text anew with the current channels, so stepping depends on the
 * row chosen in the window and not on an earlier search. The bar reaches its window through
 * optional functions for the channels, the row count, the chosen row and the jump to a row; each
 * may be unset. The list holds row numbers of the table, and is emptied when the table's
 * subscription calls back.
 */
#include "dataview/FindBar.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dataview/DataContext.h"
#include "platform/components/Application.h"
#include "records/DataSetFind.h"

// The hits of Find All, a line each, written when shown: a million hits hold no text.
class FindHitsModel : public QAbstractListModel {
public:
    // Holds the table by reference, so the table must outlive the model.
    FindHitsModel(const DataSetTable& table, QObject* parent) : QAbstractListModel(parent), table_(table) {}

    void Show(std::vector<size_t> rows, FindExpression expression, ChannelSettings channels, DisplayZone zone)
    {
        // The four change together within one reset, because a line's text is worked out from all
        // of them when it is painted; a mix of old and new would show wrong values.
        beginResetModel();
        rows_ = std::move(rows);
        expression_ = std::move(expression);
        channels_ = std::move(channels);
        zone_ = std::move(zone);
        endResetModel();
    }
    void Clear() { Show({}, {}, {}, zone_); }
    void SetZone(const DisplayZone& zone)
    {
        zone_ = zone;
        // The rows stay and just their text changes, so this is no reset and the selection
        // survives. The test keeps size - 1 from becoming -1 on an empty list.
        if (!rows_.empty())
            emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1), {Qt::DisplayRole});
    }
    const DisplayZone& Zone() const { return zone_; }
    size_t RowOf(int line) const { return rows_.at(static_cast<size_t>(line)); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: an item has no rows beneath it.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= rows_.size())
            return {};
        return Line(rows_[static_cast<size_t>(index.row())]);
    }
    // "2010-05-01 05:00:00.000 +02:00  data set 2  Valve 3 0 -> 1"
    QString Line(size_t row) const
    {
        const DataSetRecord& record = table_.Row(row);
        // Rows count from 0 and data sets from 1 for the reader, so row 1 is "data set 2".
        return zone_.TimeText(record.TimeSecs, record.TimeMSecs) + QStringLiteral("  data set ") + CountText(row + 1) +
               QStringLiteral("  ") +
               QString::fromStdString(HitValuesText(HitValues(table_, expression_, channels_, row), expression_));
    }

private:
    const DataSetTable& table_;
    std::vector<size_t> rows_;
    FindExpression expression_;
    ChannelSettings channels_;
    DisplayZone zone_;
};

FindBar::FindBar(const DataSetTable& table, QWidget* parent) : QWidget(parent), table_(table)
{
    setObjectName(QStringLiteral("find-bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Find:"), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("find-field"));
    field_->setPlaceholderText(QStringLiteral("Inputs.3 rises, CounterValue1 above 850, CounterValue0 rate above 20/h, gap > 1h"));
    field_->setToolTip(QString::fromUtf8(FindForms));
    field_->setClearButtonEnabled(true);
    label->setBuddy(field_);
    examples_ = new QStringListModel(this);
    auto* completer = new QCompleter(examples_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    field_->setCompleter(completer);
    const auto button = [this, row](const QString& text, const char* name, const QString& tip, std::function<void()> run) {
        auto* pushed = new QPushButton(text, this);
        pushed->setObjectName(QLatin1String(name));
        pushed->setToolTip(tip);
        // In a dialog a push button would otherwise take Enter; here Enter belongs to the field,
        // where it finds the next hit.
        pushed->setAutoDefault(false);
        connect(pushed, &QPushButton::clicked, this, [run] { Application().Deliver(run); });
        row->addWidget(pushed);
        return pushed;
    };
    row->addWidget(label);
    row->addWidget(field_, 1);
    button(QStringLiteral("Next"), "find-next-button", QStringLiteral("Next hit (Enter, F3)"), [this] { FindNext(); });
    button(QStringLiteral("Previous"), "find-previous-button", QStringLiteral("Previous hit (Shift+F3)"),
           [this] { FindPrevious(); });
    button(QStringLiteral("Find &All"), "find-all-button", QStringLiteral("List every hit"), [this] { FindAll(); });
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("find-status"));
    // Room for a five-digit count from the start, so the row does not shift as the numbers grow.
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(QStringLiteral("hit 88,888 of 88,888")));
    row->addWidget(status_);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("find-close"));
    close->setText(QStringLiteral("x"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    connect(close, &QToolButton::clicked, this, &FindBar::Close);
    row->addWidget(close);
    layout->addLayout(row);

    hits_ = new FindHitsModel(table_, this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("find-hits"));
    list_->setModel(hits_);
    list_->setUniformItemSizes(true);  // a million lines laid out at no cost
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMaximumHeight(list_->fontMetrics().height() * 8);
    list_->hide();
    layout->addWidget(list_);
    connect(list_, &QListView::clicked, this, &FindBar::Jumped);
    connect(list_, &QListView::activated, this, &FindBar::Jumped);
    auto* copy = new QShortcut(QKeySequence::Copy, list_, [this] { CopyHits(); });
    // Limited to the list's own focus, so that Copy in the field still copies the typed text.
    copy->setContext(Qt::WidgetShortcut);

    connect(field_, &QLineEdit::returnPressed, this, [this] { Application().Deliver([this] { FindNext(); }); });
    // The hits are row numbers and may no longer fit the table after this call, so the list and
    // its status go together.
    subscription_ = table_.Subscribe(nullptr, [this] {
        hits_->Clear();
        list_->hide();
        Say(QString());
    });
    hide();
}

FindBar::~FindBar()
{
    // The callback captures this bar, so it must not outlive it.
    table_.Unsubscribe(subscription_);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // Esc as a key the focused field or list leaves, never as a shortcut: while a download
    // runs, Esc is the window's Stop Download, and a second shortcut would leave both unanswered.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::SetZone(const DisplayZone& zone)
{
    hits_->SetZone(zone);
}

void FindBar::Open()
{
    // Made again at each opening, as the examples depend on the channels, which may have changed
    // since.
    examples_->setStringList([this] {
        QStringList list;
        for (const std::string& example : FindExamples(Channels ? Channels() : ChannelSettings()))
            list << QString::fromStdString(example);
        return list;
    }());
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void FindBar::Close()
{
    // Hides the list but keeps its hits; opening the bar again does not bring the list back, the
    // next Find All does.
    list_->hide();
    hide();
}

QString FindBar::StatusText() const
{
    return status_->text();
}

void FindBar::Say(const QString& text)
{
    status_->setText(text);
}

// False means the text did not parse; a search without hits is true with `hits` empty, so callers
// must test both. The channels are handed back too, because the list must write its lines with the
// same ones the expression was parsed with.
bool FindBar::Search(FindExpression& expression, ChannelSettings& channels, std::vector<size_t>& hits)
{
    channels = Channels ? Channels() : ChannelSettings();
    FindParse parsed = ParseFindExpression(field_->text().toStdString(), channels);
    if (!parsed.expression) {
        Say(QStringLiteral("not an expression: ") + QString::fromStdString(parsed.error));
        // The whole message, for when the label is too narrow to show it.
        status_->setToolTip(status_->text());
        return false;
    }
    status_->setToolTip(QString());
    expression = std::move(*parsed.expression);
    // `Rows`, when set, limits the search to that many rows from the table.
    hits = DataSetFind(table_, expression, Rows ? Rows() : table_.Size()).All();
    if (hits.empty())
        Say(QStringLiteral("no hit"));
    return true;
}

bool FindBar::Step(bool forward)
{
    FindExpression expression;
    ChannelSettings channels;
    std::vector<size_t> found;
    // Leaving on no hits also protects the size() - 1 below, which would wrap round at zero.
    if (!Search(expression, channels, found) || found.empty())
        return false;
    const std::vector<size_t>* hits = &found;
    const std::optional<size_t> chosen = ChosenRow ? ChosenRow() : std::nullopt;
    // The first hit past the chosen row (before it, going back), else round to the other end.
    size_t at = forward ? 0 : hits->size() - 1;
    bool round = false;
    // The hits ascend, which both binary searches need. With hits 4, 9, 20 and row 9 chosen,
    // forward finds 20 and back finds 4, so the chosen row itself is passed over. From 20, forward
    // goes round to 4 and says "hit 1 of 3, from the start". The chosen row need not be a hit:
    // from 10, back finds 9.
    if (chosen && forward) {
        const auto past = std::upper_bound(hits->begin(), hits->end(), *chosen);
        round = past == hits->end();
        at = round ? 0 : static_cast<size_t>(past - hits->begin());
    } else if (chosen) {
        const auto before = std::lower_bound(hits->begin(), hits->end(), *chosen);
        round = before == hits->begin();
        at = round ? hits->size() - 1 : static_cast<size_t>(before - hits->begin()) - 1;
    }
    if (Go)
        Go((*hits)[at]);
    Say(QStringLiteral("hit %1 of %2").arg(CountText(at + 1), CountText(hits->size())) +
        (round ? (forward ? QStringLiteral(", from the start") : QStringLiteral(", from the end")) : QString()));
    return true;
}

bool FindBar::FindNext()
{
    return Step(true);
}

bool FindBar::FindPrevious()
{
    return Step(false);
}

bool FindBar::FindAll()
{
    FindExpression expression;
    ChannelSettings channels;
    std::vector<size_t> hits;
    if (!Search(expression, channels, hits)) {
        // The old lines belong to another expression and must not stay beside the error.
        hits_->Clear();
        list_->hide();
        return false;
    }
    // Counted now, as the next line moves the hits away.
    const size_t count = hits.size();
    hits_->Show(std::move(hits), std::move(expression), std::move(channels), hits_->Zone());
    list_->setVisible(count > 0);
    // With no hits the status keeps the "no hit" that Search has already said.
    if (count > 0)
        Say(QStringLiteral("%1 hit%2").arg(CountText(count), count == 1 ? QString() : QStringLiteral("s")));
    return count > 0;
}

void FindBar::Jumped(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (Go)
        Go(hits_->RowOf(index.row()));
    Say(QStringLiteral("hit %1 of %2").arg(CountText(static_cast<size_t>(index.row()) + 1),
                                            CountText(static_cast<size_t>(hits_->rowCount()))));
}

// The selected lines, or every line when none is selected, each ended by a line break.
QString FindBar::HitsText() const
{
    QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
    // Qt returns a selection in no promised order, so it is sorted to copy in the order of the
    // list.
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    const auto add = [this, &text](int line) { text += hits_->Line(hits_->RowOf(line)) + QLatin1Char('\n'); };
    if (chosen.isEmpty())
        for (int line = 0; line < hits_->rowCount(); ++line)
            add(line);
    for (const QModelIndex& index : chosen)
        add(index.row());
    return text;
}

void FindBar::CopyHits() const
{
    QApplication::clipboard()->setText(HitsText());
}
