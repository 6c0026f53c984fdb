#pragma once
// One line of the log laid out in rows at the view's width, shared by the view's painting
// and its caret movement. Internal to LogView.
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <string_view>

#include "platform/components/LogViewUtf8.h"

// One line laid out in rows at the current width; row i sits at i row heights.
struct LogViewLineLayout {
    LogViewLineLayout(std::string_view bytes, const QFont& font, const QPaintDevice* device, int width, int rowHeight)
        : text(bytes), layout(text.Text(), font, device)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (int row = 0;; ++row) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, row * rowHeight));
        }
        layout.endLayout();
    }

    int Rows() const { return std::max(1, layout.lineCount()); }
    int UnitOf(size_t byte) const { return static_cast<int>(text.UnitOf(byte)); }
    // The row that shows the UTF-16 position `unit`.
    QTextLine RowOf(int unit) const
    {
        const QTextLine row = layout.lineForTextPosition(unit);
        return row.isValid() ? row : layout.lineAt(layout.lineCount() - 1);
    }

    LogViewLineText text;
    QTextLayout layout;
};
