/*
 * Asks for a wall time and keeps asking until the caller's check accepts the text. The dialog does
 * no parsing itself: OK hands the field's text to the stored problem function, and a non-empty
 * answer is shown under the field instead of closing. The caller reads Text() afterwards.
 */
#include "dataview/GoToTimeDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "records/DisplayZone.h"

QString NotATimeText(const QString& text)
{
    return QStringLiteral("Not a time: \"%1\" (2010-05-01 08:00:00, 1.5.2010 8:00:00, or a date)").arg(text);
}

QString GoToTimeText(double time, const DisplayZone& zone)
{
    // Half a millisecond is added before the cast cuts off the fraction: 1.2499999 s becomes
    // 1250.4999 and so 1250 ms, not 1249.
    const auto msecs = static_cast<qint64>(time * 1000.0 + 0.5);
    return zone.WallText(msecs, msecs % 1000 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

GoToTimeDialog::GoToTimeDialog(QWidget* parent, const QString& prefilled, std::function<QString(const QString&)> problem)
    : QDialog(parent), problem_(std::move(problem))
{
    setWindowTitle(QStringLiteral("Go to Time"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Local time (2010-05-01 08:00:00, 1.5.2010 8:00:00 or a date):"), this);
    edit_ = new QLineEdit(prefilled, this);
    edit_->setObjectName(QStringLiteral("go-to-time-text"));
    edit_->selectAll();
    label->setBuddy(edit_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("go-to-time-error"));
    error_->setWordWrap(true);
    error_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToTimeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GoToTimeDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(error_);
    layout->addWidget(buttons);
}

QString GoToTimeDialog::Text() const
{
    return edit_->text();
}

QString GoToTimeDialog::ProblemText() const
{
    // isHidden() asks about the label itself, so the answer is right even while the dialog is not
    // on screen.
    return error_->isHidden() ? QString() : error_->text();
}

void GoToTimeDialog::accept()
{
    // With no function given, any text is accepted.
    const QString problem = problem_ ? problem_(edit_->text()) : QString();
    if (!problem.isEmpty()) {
        error_->setText(problem);
        error_->show();
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}
