#pragma once
// Go to Time's question: a local time, prefilled, read when OK is pressed; a text that is no
// time keeps the dialog open with the reason under it.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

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
