#pragma once
// What a screen reader says for the window's fields: each edit field's name from its
// caption ("Start Day", "Stop Hour", "UTC Offset"), and labels that stand for one field
// as its buddy.
class TForm1;

void DescribeForAccessibility(TForm1& form);
