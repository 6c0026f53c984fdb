#include "ui/FormArchive.h"

#include "download/RequestRange.h"
#include "platform/runtime/UtcOffset.h"

#include <QDateTime>

#include "platform/components/Application.h"
#include "platform/runtime/IntegerReader.h"
#include "protocol/LoggerTime.h"
#include "ui/Unit1.h"

FormArchive::FormArchive(TForm1& form, Archive& archive, const std::string& device)
    : form_(form), archive_(archive), device_(device), deviceId_(archive.DeviceId(device)), recorder_(archive, deviceId_)
{
    recorder_.OnError = [](const ArchiveError& error) { Application().ShowException(error); };
    // A server far behind holds this window's download, not every download of the program.
    recorder_.OnHold = [this](bool hold) { form_.HoldReceiving(hold); };
    // The download says when it starts, each data set's row and when it ends.
    LoggerDownload* download = form_.Download1.get();
    QObject::connect(download, &LoggerDownload::started, &context_, [this] { ConnectClicked(); });
    QObject::connect(download, &LoggerDownload::dataSetTaken, &context_,
                     [this](const DataSetRecord& row, int32_t) { recorder_.Add(row); });
    QObject::connect(download, &LoggerDownload::ended, &context_, [this](const DownloadEnd& end) {
        lastEnd_ = end;
        Ended();
    });
}

FormArchive::~FormArchive()
{
    QObject::disconnect(form_.Download1.get(), nullptr, &context_, nullptr);
    try {
        Finish(form_.StatusBar1->SimpleText());
    } catch (const ArchiveError&) {
        // Closing: the rows committed so far stay; there is no one left to tell.
    }
}

void FormArchive::Prepare()
{
    recorder_.Begin(RequestFromFields());
    prepared_ = true;
    clicked_ = false;
}

void FormArchive::Finish(const std::string& ending)
{
    prepared_ = false;
    clicked_ = false;
    TellEnd();
    recorder_.Finish(ending);
}

void FormArchive::FinishLater(const std::string& ending, std::function<void()> done)
{
    prepared_ = false;
    clicked_ = false;
    TellEnd();
    recorder_.FinishLater(ending, std::move(done));
}

void FormArchive::TellEnd()
{
    // The download's own end while it is known; once the next one started, the last told.
    const DownloadEnd& current = form_.Download1->End();
    const DownloadEnd& end = current.ending != DownloadEnding::None ? current : lastEnd_;
    recorder_.TellEnd(end.ending, end.text);
    lastEnd_ = DownloadEnd();
}

void FormArchive::ConnectClicked()
{
    if (prepared_ && !clicked_) {
        clicked_ = true;
        return;
    }
    // Called from inside the click: a failing archive is reported, and the download goes on
    // unrecorded rather than leaving Connect disabled.
    try {
        Finish(form_.StatusBar1->SimpleText());
        recorder_.Begin(RequestFromFields());
        clicked_ = true;
    } catch (const ArchiveError& error) {
        Application().ShowException(error);
    }
}

void FormArchive::Ended()
{
    // A prepared download belongs to its runner, which records how it ended.
    if (prepared_ || !clicked_)
        return;
    // Recorded out of the handler that ended the download, a commit interval later as the
    // window always has, with the status line's last text; a download begun meanwhile, or
    // ended by whoever runs it, is not this one.
    const int64_t id = recorder_.DownloadId();
    QTimer::singleShot(ArchiveRecorder::CommitIntervalMs, &context_, [this, id] {
        if (recorder_.DownloadId() == id && !prepared_ && clicked_)
            Application().Deliver([this] { Finish(form_.StatusBar1->SimpleText()); }, &form_);
    });
}

DownloadRequest FormArchive::RequestFromFields() const
{
    // Fields that do not convert are recorded as unknown; the download reports them itself.
    DownloadRequest request;
    try {
        request.utcOffset = StrToInt(form_.ed_utcoffset->Text());
    } catch (const std::exception&) {
        return request;
    }
    const auto secs = [&](const std::string& text) -> std::optional<uint32_t> {
        try {
            return RequestSecs(text, *request.utcOffset);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    request.rangeStart = secs(StartDateTimeText(form_));
    request.rangeStop = secs(StopDateTimeText(form_));
    return request;
}

std::string FormArchive::StartAfterLatest(uint32_t nowSecs)
{
    // A logger whose clock once jumped ahead may have sent data sets dated in the future;
    // starting after them would download nothing, night after night.
    const auto latest = archive_.LastRecordSecs(deviceId_, nowSecs);
    const LaterDataSets later = archive_.DataSetsAfter(deviceId_, nowSecs);
    sinceArchiveNote_.clear();
    if (latest) {
        SetStartFields(form_, *latest);
        if (later.count == 0)
            return {};
    }
    std::string warning = "warning: " + device_ + ": ";
    if (later.count > 0)
        warning += std::to_string(later.count) +
                   (later.count == 1 ? " archived data set lies" : " archived data sets lie") + " after now (" +
                   IsoDateTimeText(later.newestSecs) + "Z); ";
    if (latest)
        return warning + "--since-archive starts at the latest one up to now (" + IsoDateTimeText(*latest) + "Z).";
    // Nothing to start after: the range's own start stands (day 1 of this month unless
    // --start says otherwise), which may well be later than the data a plant wants kept.
    std::string start = "the range's start";
    try {
        start += " " + IsoDateTimeText(ReadRequestRange(form_).startSecs) + "Z";
    } catch (const std::exception&) {
        // A field that does not convert is reported by the download itself.
    }
    sinceArchiveNote_ = "nothing archived before, asked from " + start;
    return warning + (later.count > 0 ? "none up to now" : "nothing archived yet") +
           "; --since-archive starts at " + start + ".";
}

std::string FormArchive::StartSinceArchive(uint32_t nowSecs, std::string& warning)
{
    warning = StartAfterLatest(nowSecs);
    // A computed range that starts after its stop would ask the logger for nothing.
    return SinceArchiveRangeProblem(form_);
}

void SetStartFields(TForm1& form, uint32_t secs)
{
    const int32_t offset = StrToInt(form.ed_utcoffset->Text());
    const uint32_t local = LocalSecs(secs, offset);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(local, Qt::UTC);
    const auto number = [](int value) { return std::to_string(value); };
    form.ed_day0->SetText(number(time.date().day()));
    form.ed_month0->SetText(number(time.date().month()));
    form.ed_year0->SetText(number(time.date().year()));
    form.ed_hour0->SetText(number(time.time().hour()));
    form.ed_minute0->SetText(number(time.time().minute()));
    form.ed_second0->SetText(number(time.time().second()));
}

std::string SinceArchiveRangeProblem(const TForm1& form)
{
    RequestRange range;
    try {
        range = ReadRequestRange(form);
    } catch (const std::exception&) {
        return {};  // reported with the window's own words before connecting
    }
    if (range.startSecs <= range.stopSecs)
        return {};
    return "--since-archive starts at the latest archived data set, " + IsoDateTimeText(range.startSecs) +
           "Z, after the stop " + IsoDateTimeText(range.stopSecs) + "Z: there is nothing to download.";
}

std::string EndNotRecordedLine(const ArchiveRecorder& recorder, const std::string& device)
{
    if (recorder.EndFailure().empty() || recorder.EndFailureTold())
        return {};
    return "warning: " + (device.empty() ? std::string() : device + ": ") +
           "the end of the download was not recorded in the archive, whose row of it stays \"incomplete\": " +
           recorder.EndFailure();
}

uint32_t NowLoggerSecs()
{
    return static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch());
}
