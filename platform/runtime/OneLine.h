#pragma once
// Messages are read one line at a time (a terminal, a journal, a monitoring check): a
// server's or a driver's text with line breaks in it is made one line.
#include <string>

// Each line of `text` trimmed of blanks, the empty ones left out, joined by "; ".
std::string OneLine(const std::string& text);
