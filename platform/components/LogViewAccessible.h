#pragma once
// What a screen reader gets from the log: its text, caret and selection through Qt's
// accessible text interface, with offsets in characters as assistive tools count them.

// Registers the log view's accessible interface with Qt (once per program).
void InstallLogViewAccessibility();
