#pragma once
// The data window's Find bar: an expression ("Inputs.3 rises", "gap > 1h"), Next and
// Previous from the chosen data set, Find All into a list of every hit with its time that
// jumps on click and copies as text, and a word on what was found. The window says which
// rows there are, which is chosen, and where a hit goes (the first cursor and the table's
// row); the bar owns nothing of the data.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

class FindHitsModel;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;

class FindBar : public QWidget {
    Q_OBJECT
public:
    // Searches `table`, which must outlive the bar. Hidden until opened. A table cleared for a
    // new download takes the list of hits and what was said with it.
    explicit FindBar(const DataSetTable& table, QWidget* parent = nullptr);
    ~FindBar() override;

    // What the window tells: how many rows it shows now, the chosen row, where a hit goes,
    // and the channels' names and scales.
    std::function<size_t()> Rows;
    std::function<std::optional<size_t>()> ChosenRow;
    std::function<void(size_t row)> Go;
    std::function<ChannelSettings()> Channels;
    // The zone the list's times are written in, as the window's (the machine's until set).
    void SetZone(const DisplayZone& zone);

    // Shows the bar with the field focused and its text selected (Ctrl+F).
    void Open();
    // Hides the bar and its list (Esc).
    void Close();
    // The next hit after the chosen row, or the previous one before it; past the last (first)
    // hit, round to the first (last). False when there is none or no expression.
    bool FindNext();
    bool FindPrevious();
    // Lists every hit; false when there is none or no expression.
    bool FindAll();

    QLineEdit& Field() const { return *field_; }
    QListView& HitList() const { return *list_; }
    // "no hit", "hit 3 of 12", "not an expression: ...".
    QString StatusText() const;
    // The list's lines, one a line: the selected ones, or all when none is selected.
    QString HitsText() const;
    void CopyHits() const;

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    // Reads the field and finds every hit; false when it is no expression (said).
    bool Search(struct FindExpression& expression, ChannelSettings& channels, std::vector<size_t>& hits);
    bool Step(bool forward);
    void Say(const QString& text);
    void Jumped(const class QModelIndex& index);

    const DataSetTable& table_;
    QLineEdit* field_ = nullptr;
    QLabel* status_ = nullptr;
    QListView* list_ = nullptr;
    FindHitsModel* hits_ = nullptr;
    QStringListModel* examples_ = nullptr;
    int subscription_ = 0;  // the table's clearing empties the list
};
