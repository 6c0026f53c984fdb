/*
 * Passes names and label-to-field links to Qt, which offers them to screen readers.
 */
#include "ui/WindowAccessibility.h"

#include <QLabel>
#include <QWidget>

void NameForAccessibility(TControl& control, const std::string& name)
{
    control.Widget()->setAccessibleName(QString::fromStdString(name));
}

void NameAfterLabel(TControl& field, TLabel& label)
{
    NameForAccessibility(field, label.Caption());
    // The cast is unchecked: a TLabel's widget must really be a QLabel.
    static_cast<QLabel*>(label.Widget())->setBuddy(field.Widget());
}

void NameAfterGrid(TControl& field, const TLabel& row, const TLabel& column)
{
    NameForAccessibility(field, row.Caption() + " " + column.Caption());
}
