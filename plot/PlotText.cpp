#include "plot/PlotText.h"

#include <QTextDocument>

QString ZoneText(int32_t utcOffset)
{
    const int hours = utcOffset < 0 ? -utcOffset : utcOffset;
    return QStringLiteral("UTC%1%2:00").arg(utcOffset < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(hours, 2, 10, QLatin1Char('0'));
}

QString PlainTip(const QString& text)
{
    // A tooltip that looks like markup is shown as rich text: such a one is escaped and shown so.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}
