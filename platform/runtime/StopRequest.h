#pragma once
// A stop asked for by SIGINT or SIGTERM, as a plain flag that a signal handler may set and
// any thread may read, so that a wait that holds up the event loop can give up.

// Records the stop and the exit status it ends the program with (130, 143); the first one
// wins. Safe in a signal handler.
void RequestStop(int exitStatus) noexcept;
// The exit status of the stop asked for, 0 when none was.
int RequestedStop() noexcept;
// Forgets a stop (for tests that go on after one).
void ClearStopRequest() noexcept;

// While one exists, a stop signal ends the program at once: for a wait that cannot be cut
// short, at a point where nothing is half written (connecting to an archive server).
class ExitAtOnceOnStop {
public:
    ExitAtOnceOnStop() noexcept;
    ~ExitAtOnceOnStop();
    ExitAtOnceOnStop(const ExitAtOnceOnStop&) = delete;
    ExitAtOnceOnStop& operator=(const ExitAtOnceOnStop&) = delete;
};
// Whether a stop signal ends the program at once now. Safe in a signal handler.
bool ExitsAtOnceOnStop() noexcept;
