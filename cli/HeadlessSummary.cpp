/*
 * Condenses a download into one line of text. Add folds each data set into a count and a running
 * earliest and latest time, the setters store the optional parts, and Line joins those that are
 * present. SummaryEnding picks the closing words that the caller hands to Line.
 */
#include "cli/HeadlessSummary.h"

#include <algorithm>

#include "download/DataSetCsv.h"
#include "platform/runtime/UtcOffset.h"
#include "cli/CommandLineValues.h"
#include "cli/HeadlessRun.h"

void HeadlessSummary::Add(const LoggerDataSet& dataSet)
{
    // The logger sends them in time order, but nothing here relies on it.
    first_ = count_ == 0 ? dataSet.TimeSecs : std::min(first_, dataSet.TimeSecs);
    last_ = count_ == 0 ? dataSet.TimeSecs : std::max(last_, dataSet.TimeSecs);
    // Raised last, because the two lines above read a count of 0 as "no time stored yet"; with min
    // alone, first_ would stay at its initial 0.
    ++count_;
}

void HeadlessSummary::SetUtcOffset(int32_t hours, bool local)
{
    // Kept as text so that an offset of 0 still shows: Line leaves the part out only when the
    // string is empty.
    utcOffset_ = "UTC offset " + SignedHours(hours) + (local ? " (local)" : "");
}

std::string HeadlessSummary::Line(const std::string& ending) const
{
    std::string line = "summary: " + std::to_string(count_) + (count_ == 1 ? " data set" : " data sets");
    if (count_ > 0)
        line += " from " + IsoDateTimeText(first_) + "Z to " + IsoDateTimeText(last_) + "Z";
    if (cutShort_ > 0)
        line += "; " + std::to_string(cutShort_) + (cutShort_ == 1 ? " data set" : " data sets") + " cut short";
    if (!utcOffset_.empty())
        line += "; " + utcOffset_;
    if (!startNote_.empty())
        line += "; " + startNote_;
    return line + "; ended: " + ending;
}

std::string SummaryEnding(const HeadlessOutcome& outcome, const std::string& lastStatus)
{
    // Several flags can be set at once, so the order decides. A signal that comes before the data
    // request must read as a signal, not as the later "before the data request".
    if (outcome.stopped)
        return "stopped by a signal";
    if (outcome.accessDenied)
        return "the logger denied access";
    if (outcome.errorStatus)
        return "connection error" + (outcome.socketError.empty() ? std::string() : ": " + outcome.socketError);
    if (outcome.errorReported)
        return "an error was reported";
    if (!outcome.dataRequested)
        return "before the data request (" + lastStatus + ")";
    if (outcome.noAnswer)
        return "no answer within the timeout";
    // Reached only with the data requested and no stop, refusal, error or timeout. Data sets cut
    // short do not change these words; Line counts them separately.
    return "the logger closed the connection";
}
