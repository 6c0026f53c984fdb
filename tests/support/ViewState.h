/*
 * StateOf reduces a DataWindow to plain values, so that a test can compare two moments with == and
 * gtest can print both through operator<< when they differ. Each member of WindowState takes part
 * in the comparison and in the output; a new one has to be added to StateOf and to both operators,
 * or a change in it goes unnoticed.
 */
#pragma once
// What a user sees of a data window's view, read from the window's parts: the range shown, the
// series shown, the cursors' rows and the chosen row, the zone, the UTC toggle and the sides.
#include <QAction>
#include <QTableView>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "plot/CursorPair.h"

// What a user sees of a view, read from the window's parts.
struct WindowState {
    int64_t fromMs = 0, toMs = 0;
    std::vector<std::string> series;
    std::optional<size_t> firstRow, secondRow;
    int currentRow = -1;
    QString zone;
    bool utc = false, chart = true, table = true;

    bool operator==(const WindowState& o) const
    {
        return fromMs == o.fromMs && toMs == o.toMs && series == o.series && firstRow == o.firstRow &&
               secondRow == o.secondRow && currentRow == o.currentRow && zone == o.zone && utc == o.utc &&
               chart == o.chart && table == o.table;
    }
};

inline std::ostream& operator<<(std::ostream& out, const WindowState& s)
{
    out << "range " << s.fromMs << ".." << s.toMs << ", series";
    for (const auto& id : s.series)
        out << " " << id;
    // -1 stands for a cursor without a row. The cast to int64_t keeps the expression signed; with
    // size_t the -1 would print as a huge number.
    return out << ", rows " << (s.firstRow ? static_cast<int64_t>(*s.firstRow) : -1) << "/"
               << (s.secondRow ? static_cast<int64_t>(*s.secondRow) : -1) << ", current " << s.currentRow << ", zone "
               << s.zone.toStdString() << (s.utc ? " (UTC on)" : "") << ", chart " << s.chart << ", table " << s.table;
}

inline WindowState StateOf(DataWindow& window)
{
    window.CatchUp();
    WindowState state;
    const auto [from, to] = window.Chart().ShownRange();
    // Seconds become whole milliseconds, 12.3456 giving 12346, so that floating-point noise seldom
    // makes two equal ranges differ.
    state.fromMs = std::llround(from * 1000);
    state.toMs = std::llround(to * 1000);
    for (const Trace& trace : window.Chart().Traces())
        if (window.Chart().TraceShown(trace.Source().Name()))
            state.series.push_back(trace.Source().Name());
    const DataSetTable& table = window.Chart().Table();
    const CursorPair& cursors = window.Chart().Cursors();
    if (cursors.First())
        state.firstRow = RowAtOrBefore(table, *cursors.First(), table.Size());
    if (cursors.Second())
        state.secondRow = RowAtOrBefore(table, *cursors.Second(), table.Size());
    // Without a current index row() is -1, the member's own default.
    state.currentRow = window.Table().currentIndex().row();
    state.zone = window.Zone().Name();
    state.utc = window.findChild<QAction*>(QStringLiteral("show-utc"))->isChecked();
    // isHidden() is true only for a widget hidden itself, so a chart inside a window not yet shown
    // still counts.
    state.chart = window.findChild<QAction*>(QStringLiteral("show-chart"))->isChecked() && !window.Chart().isHidden();
    state.table = window.findChild<QAction*>(QStringLiteral("show-table"))->isChecked() && !window.Table().isHidden();
    return state;
}
