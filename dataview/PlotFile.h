#pragma once
// The plot written to a file as PNG, SVG or PDF by the file's suffix, all or nothing.
#include <QString>

#include <functional>

class QCustomPlot;

// Writes `plot` to `path`: a picture of `width` x `height` pixels with the title over the
// plot, or a PDF page of the locale's paper (plot/ChartPage.h). `prepare` is called with the
// plot's width in pixels before it is drawn. Throws std::runtime_error naming the file and
// the cause.
void WritePlotFile(QCustomPlot& plot, const QString& path, int width, int height, const QString& title,
                   const std::function<void(int plotWidth)>& prepare = {});
