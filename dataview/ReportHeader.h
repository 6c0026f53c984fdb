#pragma once
// The optional lines a report carries under its title (site, operator, comment), kept in the
// user's settings, and the small dialog that edits them.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;

struct ReportHeader {
    QString site;
    QString operatorName;
    QString comment;

    // "Site: North hall", "Operator: J. Smith", "Comment: ..." for the fields set, in that order.
    QStringList Lines() const;
    bool operator==(const ReportHeader& other) const;

    // From and to the user's settings.
    static ReportHeader Load();
    void Save() const;
};

class ReportHeaderDialog : public QDialog {
    Q_OBJECT
public:
    ReportHeaderDialog(const ReportHeader& header, QWidget* parent = nullptr);
    // What the fields hold, blanks at either end dropped.
    ReportHeader Header() const;

private:
    QLineEdit* site_;
    QLineEdit* operator_;
    QLineEdit* comment_;
};
