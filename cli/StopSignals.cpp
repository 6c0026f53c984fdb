#include "cli/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>

#include "platform/runtime/StopRequest.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// The handler may only write: it hands the signal's number to the loop through a socket pair.
int signalFds[2] = {-1, -1};

extern "C" void WriteSignal(int number)
{
    // Waits that hold the event loop up read the flag; one that cannot be cut short, with
    // nothing half written, ends the program here.
    RequestStop(128 + number);
    if (ExitsAtOnceOnStop())
        _exit(128 + number);
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(signalFds[0], &byte, 1);
    errno = savedErrno;
}

void SetHandler(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}
#endif

}  // namespace

StopSignals::StopSignals(std::function<void(int exitStatus)> stopped) : stopped_(std::move(stopped))
{
#ifndef _WIN32
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalFds) != 0)
        return;  // the signals keep their default: the program ends at once
    for (int fd : signalFds) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalFds[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char number = 0;
        while (read(signalFds[1], &number, 1) == 1)
            stopped_(128 + number);
    });
    SetHandler(SIGINT, WriteSignal);
    SetHandler(SIGTERM, WriteSignal);
#endif
}

StopSignals::~StopSignals()
{
#ifndef _WIN32
    if (!notifier_)
        return;
    SetHandler(SIGINT, SIG_DFL);
    SetHandler(SIGTERM, SIG_DFL);
    notifier_.reset();
    close(signalFds[0]);
    close(signalFds[1]);
    signalFds[0] = signalFds[1] = -1;
#endif
}
