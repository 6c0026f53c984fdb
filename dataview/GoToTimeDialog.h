#pragma once
// Go to Time's question: a wall time in the window's zone, prefilled, read when OK is pressed; a text that is no
// time keeps the dialog open with the reason under it.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

// "Not a time: "yesterday" (...)": why a text was refused, with the forms taken.
QString NotATimeText(const QString& text);
// A chart time (UTC seconds) as the dialog offers it, the wall time in `zone`:
// "2010-05-01 03:00:30.250", without the milliseconds when there are none.
QString GoToTimeText(double time, const class DisplayZone& zone);

class GoToTimeDialog : public QDialog {
    Q_OBJECT
public:
    // `problem` says why a text is no time ("" when it is one).
    GoToTimeDialog(QWidget* parent, const QString& prefilled, std::function<QString(const QString&)> problem);

    QString Text() const;
    QString ProblemText() const;

    void accept() override;

private:
    std::function<QString(const QString&)> problem_;
    QLineEdit* edit_ = nullptr;
    QLabel* error_ = nullptr;
};
