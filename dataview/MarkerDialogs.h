#pragma once
// The markers' dialogs: a marker's name and note, asked when one is placed or edited, and the
// list of a window's markers with their times, to jump to, edit and delete them.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records/Markers.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class MarkerDialog : public QDialog {
    Q_OBJECT
public:
    // `when`: the marker's time as the window writes it.
    MarkerDialog(QWidget* parent, const QString& when, const MarkerWords& words);

    MarkerWords Words() const;
    QString ProblemText() const;
    // Refused while the name is no name (said under it).
    void accept() override;

private:
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QLabel* error_ = nullptr;
};

// Asks with a MarkerDialog; nothing when cancelled.
std::optional<MarkerWords> AskMarker(QWidget* parent, const QString& when, const MarkerWords& words);

// The list of a window's markers: time (in the window's zone) and name, the note as tooltip.
// Double click or Go To jumps to a marker; Edit... and Delete act on the chosen one.
class MarkersDialog : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<QString(int64_t timeMs)> timeText;
        std::function<void(int64_t id)> goTo;
        std::function<void(int64_t id)> edit;
        std::function<void(int64_t id)> remove;
    };
    MarkersDialog(QWidget* parent, Actions actions);

    // Shows these markers (the window's, after every change), keeping the chosen one chosen.
    void Fill(const std::vector<Marker>& markers);
    QTableWidget& List() const { return *list_; }
    // The id of the chosen marker, if any.
    std::optional<int64_t> Chosen() const;

    enum Column { TimeColumn, NameColumn, ColumnCount };

private:
    Actions actions_;
    QTableWidget* list_ = nullptr;
    std::vector<int64_t> ids_;
};
