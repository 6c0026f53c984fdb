#pragma once
// Writes a plot to a file as PNG, SVG or PDF by the file's suffix, all or nothing.
#include <QString>

class QCustomPlot;

// `width` x `height` pixels; `title` goes into an SVG's or PDF's metadata. Throws
// std::runtime_error naming the file and the cause.
void WritePlotFile(QCustomPlot& plot, const QString& path, int width, int height, const QString& title);
