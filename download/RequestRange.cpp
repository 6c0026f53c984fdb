/*
 * Turns the window's start and stop fields into a request's UTC range: each end's six texts are
 * joined, parsed to local logger seconds, then shifted by the shared offset field.
 */
#include "download/RequestRange.h"

#include "platform/runtime/IntegerReader.h"
#include "platform/runtime/UtcOffset.h"
#include "protocol/LoggerTime.h"
#include "ui/Unit1.h"

std::string StartDateTimeText(const TForm1& form)
{
    return JoinDateTimeText(form.ed_day0->Text(), form.ed_month0->Text(), form.ed_year0->Text(), form.ed_hour0->Text(),
                            form.ed_minute0->Text(), form.ed_second0->Text());
}

std::string StopDateTimeText(const TForm1& form)
{
    return JoinDateTimeText(form.ed_day1->Text(), form.ed_month1->Text(), form.ed_year1->Text(), form.ed_hour1->Text(),
                            form.ed_minute1->Text(), form.ed_second1->Text());
}

RequestRange ReadRequestRange(const TForm1& form)
{
    // In the order the fields were always read, so that the first bad one is the one reported.
    const uint32_t startLocal = StrToLoggerSecs(StartDateTimeText(form));
    // A bad offset throws here, before the stop fields are parsed.
    const int32_t startOffset = StrToInt(form.ed_utcoffset->Text());

    const uint32_t stopLocal = StrToLoggerSecs(StopDateTimeText(form));
    const int32_t stopOffset = StrToInt(form.ed_utcoffset->Text());

    RequestRange range;
    // Nothing is filled in until every field has converted. With an offset of 2, 12:00 in the
    // fields means 10:00 UTC.
    range.startSecs = UtcSecs(startLocal, startOffset);
    range.stopSecs = UtcSecs(stopLocal, stopOffset);
    // Equals startOffset, as both come from the same field.
    range.utcOffset = stopOffset;
    return range;
}
