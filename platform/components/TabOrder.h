#pragma once
// The tab order of a control, kept on its widget so that the focus chain of a whole
// window can be rebuilt from the widget tree.
class QWidget;

void MarkAsControl(QWidget* widget);
void SetTabOrderProperty(QWidget* widget, int order);
