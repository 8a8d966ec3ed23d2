#pragma once
// How the host is asked to stop: SIGINT or SIGTERM on Linux, Ctrl+C, Ctrl+Break
// or the console closing on Windows. Made before any other thread starts (on
// Linux the signals are then blocked in every thread and taken by Wait).
class TStopRequests {
public:
    TStopRequests();
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    // Returns once a stop is asked for, or Wake was called.
    void Wait();
    // Ends a Wait, from any thread.
    void Wake();
};
