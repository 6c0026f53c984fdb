// The real window against a flooding logger: peak resident memory, how the download ended
// and what the log shows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "BenchDownload.h"
#include "FloodPeer.h"
#include "ProcessMemory.h"
#include "platform/components/Application.h"
#include "ui/Unit1.h"

FloodResult RunFlood(bool checksNeverRead, qint64 bytes)
{
    FloodResult result;
    // Memory is trimmed before the peak is reset; the other way round, the leftovers would still
    // be in the new peak.
    ReleaseFreeHeapMemory();
    ResetPeakResidentMemory();
    FloodPeer peer(checksNeverRead ? FloodPeer::Kind::ChecksNeverRead : FloodPeer::Kind::UnknownPackets, bytes);
    const quint16 port = peer.Listen();
    if (port == 0) {
        result.error = QStringLiteral("the flooding logger could not listen");
        return result;
    }
    // Keeps the first error box's text, since later ones may merely follow from it. The handler
    // refers to the local result, so it has to be removed before the function returns.
    Application().SetErrorBox([&](const std::string&, const std::string& text) {
        if (result.error.isEmpty())
            result.error = QString::fromStdString(text);
    });
    auto form = std::make_unique<TForm1>();
    form->ed_ip->SetText("127.0.0.1");
    form->ed_port->SetText(std::to_string(port));
    form->KeepDataSets = false;
    std::vector<std::string> statuses;
    form->StatusBar1->OnTextSet = [&](const std::string& text) {
        // Drops direct repeats but keeps a status that comes back: A, A, B, A is stored as A, B,
        // A.
        if (statuses.empty() || statuses.back() != text)
            statuses.push_back(text);
    };

    QEventLoop loop;
    QTimer watch;
    watch.setInterval(20);
    // The end is found by polling, so the wall time can include about 20 ms after the real end.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form->Download1->State() == DownloadState::Ended)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    form->bt_connect->Click();
    watch.start();
    loop.exec();
    result.wallSeconds = clock.elapsed() / 1000.0;
    // Read before the log's text is copied below, so that this copy does not count towards the
    // peak.
    result.peakMiB = PeakResidentMemoryMiB();
    result.bytesSent = peer.BytesSent();
    result.finalStatus = QString::fromStdString(form->StatusBar1->SimpleText());
    result.statuses = statuses;
    const std::string text = form->mm_receive->Text();
    // The newline in the pattern ties the match to the end of a log line; moving on by one
    // character keeps the same match from being found again.
    for (size_t pos = 0; (pos = text.find("-> receive LoggerCheck\n", pos)) != std::string::npos; ++pos)
        ++result.checks;
    for (size_t pos = 0; (pos = text.find("-> receive LoggerDataSet\n", pos)) != std::string::npos; ++pos)
        ++result.dataSets;
    // The window goes before the wait: a peer whose client is still connected but no longer
    // reading could sit out its 30-second write timeout.
    form.reset();
    peer.wait();
    Application().SetErrorBox({});
    result.ok = result.error.isEmpty();
    return result;
}
