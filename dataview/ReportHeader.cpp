/*
 * Keeps three short texts for a report, loads and saves them in the user's settings, and edits
 * them in a modal-style form. Text is reduced to one clean line both when the dialog hands it out
 * and when the report lines are built, so values from the settings get the same treatment. The
 * dialog itself stores nothing: its caller takes Header() and calls Save() to keep it.
 */
#include "dataview/ReportHeader.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>

#include "platform/runtime/ProgramSettings.h"

namespace {

// Load and Save must use the same group and keys; renaming one drops what users have stored.
const char* const Group = "ReportHeader";

// A title line holds one line: a line break typed or pasted becomes a blank.
QString OneLine(const QString& text)
{
    // Each such character is replaced singly, so a Windows line break leaves two blanks. Trimming
    // comes last, so text made only of breaks ends up empty and Lines leaves it out.
    QString line = text;
    for (QChar& c : line)
        if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return line.trimmed();
}

}  // namespace

QStringList ReportHeader::Lines() const
{
    QStringList lines;
    const std::pair<const char*, const QString*> fields[] = {
        {"Site", &site}, {"Operator", &operatorName}, {"Comment", &comment}};
    for (const auto& [label, value] : fields)
        if (!OneLine(*value).isEmpty())
            lines << QLatin1String(label) + QStringLiteral(": ") + OneLine(*value);
    return lines;
}

bool ReportHeader::operator==(const ReportHeader& other) const
{
    // Compares the raw texts: "Hall" and "Hall " differ, though both print the same line.
    return site == other.site && operatorName == other.operatorName && comment == other.comment;
}

ReportHeader ReportHeader::Load()
{
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QLatin1String(Group));
    // A key not stored yet gives an empty string, so a first run starts with an empty header. The
    // values follow the order of the struct's members.
    return {settings.value(QStringLiteral("site")).toString(), settings.value(QStringLiteral("operator")).toString(),
            settings.value(QStringLiteral("comment")).toString()};
}

void ReportHeader::Save() const
{
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QLatin1String(Group));
    // Empty texts are written too, otherwise a cleared field would come back with its old value.
    settings.setValue(QStringLiteral("site"), site);
    settings.setValue(QStringLiteral("operator"), operatorName);
    settings.setValue(QStringLiteral("comment"), comment);
}

ReportHeaderDialog::ReportHeaderDialog(const ReportHeader& header, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report Header"));
    auto* form = new QFormLayout(this);
    const auto field = [&](const QString& label, const char* name, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        // A stored text longer than this is cut when the dialog opens, not only while typing.
        edit->setMaxLength(200);
        form->addRow(label, edit);
        return edit;
    };
    site_ = field(QStringLiteral("&Site:"), "report-site", header.site);
    operator_ = field(QStringLiteral("&Operator:"), "report-operator", header.operatorName);
    comment_ = field(QStringLiteral("&Comment:"), "report-comment", header.comment);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

ReportHeader ReportHeaderDialog::Header() const
{
    return {OneLine(site_->text()), OneLine(operator_->text()), OneLine(comment_->text())};
}
