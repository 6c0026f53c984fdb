#include "plot/PlotText.h"

#include <QTextDocument>

#include "records/DisplayZone.h"

QString PlainTip(const QString& text)
{
    // A tooltip that looks like markup is shown as rich text: such a one is escaped and shown so.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

QString TimeAxisLabel(const DisplayZone& zone)
{
    return QStringLiteral("Time in ") + zone.Name();
}
