#pragma once
// What a screen reader says for a window's fields: a field named after the label that
// stands for it (the label then is its buddy), or after its row's and column's captions
// where the fields sit in a grid.
#include <string>

#include "platform/components/Controls.h"

void NameForAccessibility(TControl& control, const std::string& name);

// The label stands for this one field: the field takes its caption as name, the label the
// field as buddy.
void NameAfterLabel(TControl& field, TLabel& label);

// "Start Day": the row's caption, then the column's.
void NameAfterGrid(TControl& field, const TLabel& row, const TLabel& column);
