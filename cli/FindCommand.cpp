/*
 * Searches saved data sets for an expression and prints the hits as text or as a JSON document.
 * RunFind loads the data, parses the expression against the channels that came with it, searches
 * the range and hands the hits to one of two formatters. Hits travel as row indexes from 0 and are
 * printed counting from 1. Both formatters take the values of a hit from HitValues, so the two
 * outputs agree.
 */
#include "cli/FindCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/SavedDataSets.h"
#include "platform/runtime/ProgramSettings.h"
#include "records/DataGaps.h"
#include "records/StatisticsTable.h"

// One line for each hit; without hits the text is empty and nothing is printed.
std::string FindHitsText(const DataSetTable& table, const FindExpression& expression, const ChannelSettings& channels,
                         const std::vector<size_t>& hits, const DisplayZone& zone)
{
    std::string text;
    for (const size_t row : hits)
        text += StatisticsTimeText(RowMillis(table.Row(row)), zone) + " data set " + std::to_string(row + 1) + ": " +
                HitValuesText(HitValues(table, expression, channels, row), expression) + "\n";
    return text;
}

// `text` is the expression as typed, repeated in the document. Keys that do not apply to a hit are
// left out rather than set to null, so a reader has to test for them.
std::string FindHitsJson(const DataSetTable& table, const FindExpression& expression, const ChannelSettings& channels,
                         const std::vector<size_t>& hits, const DisplayZone& zone, const std::string& text)
{
    QJsonArray list;
    for (const size_t row : hits) {
        const FindHitValues values = HitValues(table, expression, channels, row);
        QJsonObject hit{
            {"time", QString::fromStdString(StatisticsTimeText(RowMillis(table.Row(row)), zone))},
            {"data_set", static_cast<qint64>(row + 1)},
            {"subject", QString::fromStdString(values.subject)},
        };
        if (values.gapSeconds)
            hit.insert("gap_seconds", *values.gapSeconds);
        if (expression.kind != FindExpression::Kind::GapLonger) {
            hit.insert("before", QString::fromStdString(values.before));
            hit.insert("after", QString::fromStdString(values.after));
        }
        if (!values.unit.empty())
            hit.insert("unit", QString::fromStdString(values.unit));
        if (values.rate) {
            // The rate is written together with its unit of time, which comes from the expression
            // and not from the hit.
            hit.insert("rate", *values.rate);
            hit.insert("per", QString::fromStdString(expression.perUnit));
        }
        list.append(hit);
    }
    const QJsonObject document{
        {"expression", QString::fromStdString(text)},
        {"count", static_cast<qint64>(hits.size())},
        {"hits", list},
    };
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not show in the
    // output.
    return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

int RunFind(const ClientOptions& options, std::ostream& out, std::ostream& status)
{
    try {
        SavedDataSets source;
        // An empty range is not reported yet: a faulty expression comes first and gives the usage
        // status whether or not there is data.
        const bool any = ReadSavedDataSets(options, source, status);
        // Names are the channels' as read with the data, so the expression is read after it.
        const FindParse parsed = ParseFindExpression(*options.find, source.channels);
        if (!parsed.expression) {
            status << ProgramCommand << ": --find '" << *options.find << "': " << parsed.error << "\n";
            return UsageErrorStatus;
        }
        if (!any) {
            status << "error: the range holds no data set\n";
            return 1;
        }
        // `last` is itself in the range, hence the + 1: a last row of 9 passes 10.
        const DataSetFind find(source.table, *parsed.expression, source.last + 1, source.first);
        const std::vector<size_t> hits = find.All();
        const DisplayZone zone = SavedDataZone(options, source.channels);
        out << (options.json ? FindHitsJson(source.table, *parsed.expression, source.channels, hits, zone, *options.find)
                             : FindHitsText(source.table, *parsed.expression, source.channels, hits, zone));
        // Flushed before the test, so that a write failing only when the buffer empties, as on a
        // full disk, still gives status 1.
        out.flush();
        if (!out)
            return 1;
        // No hit is status 1 too, so a script can test the status alone; in JSON the document is
        // still written, with a count of 0.
        return hits.empty() ? 1 : 0;
    } catch (const std::exception& error) {
        status << "error: " << error.what() << "\n";
        return 1;
    }
}
