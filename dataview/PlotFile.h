#pragma once
// The plot written to a file as PNG, SVG or PDF by the file's suffix, all or nothing.
#include <QString>

class PlotView;

// Writes what `view` shows to `path`, between its BeginOutput and EndOutput: a picture
// `width` pixels wide with the title over the plot, `height` high or taller where the lanes
// need it, or PDF pages of the locale's paper (plot/ChartPage.h), the lanes that do not fit
// on the first page on pages after it. Throws std::runtime_error naming the file and the cause.
void WritePlotFile(PlotView& view, const QString& path, int width, int height, const QString& title);
