/*
 * Turns plain values into the plot's short texts and keeps no state: literal tooltips, signed
 * durations and the time axis's title.
 */
#include "plot/PlotText.h"

#include <QTextDocument>

#include "records/DisplayZone.h"

QString PlainTip(const QString& text)
{
    // A tooltip that looks like markup is shown as rich text: such a one is escaped and shown so.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

QString GapText(int64_t milliseconds)
{
    const bool negative = milliseconds < 0;
    // The sign comes off first, or division and remainder would make each field negative. 93784250
    // ms gives 1 day, then 2, 3, 4 and 250: "1 d 02:03:04.250". Without a full day, the day part
    // is dropped.
    const int64_t millis = negative ? -milliseconds : milliseconds;
    const int64_t days = millis / 86400000;
    const QString clock = QStringLiteral("%1:%2:%3.%4")
                              .arg(millis / 3600000 % 24, 2, 10, QLatin1Char('0'))
                              .arg(millis / 60000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(millis % 1000, 3, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + (days > 0 ? QString::number(days) + QStringLiteral(" d ") : QString()) +
           clock;
}

QString TimeAxisLabel(const DisplayZone& zone)
{
    return QStringLiteral("Time in ") + zone.Name();
}
