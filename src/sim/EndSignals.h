// The signals that end a program from outside (SIGINT, SIGTERM, SIGHUP), made to remove a
// file first: the temporary file of a clip being written, which a killed export would leave
// beside the clip's name.
#pragma once

#include <signal.h>

#include <string>

namespace sim {

// While it lives, an end signal removes the file at `path`, then ends the process as the
// signal's default action does, so that its exit status still names the signal. A signal the
// process ignores (as under nohup) stays ignored. One at a time.
class TRemoveOnEndSignal {
public:
    explicit TRemoveOnEndSignal(std::string path);
    ~TRemoveOnEndSignal();
    TRemoveOnEndSignal(const TRemoveOnEndSignal&) = delete;
    TRemoveOnEndSignal& operator=(const TRemoveOnEndSignal&) = delete;

private:
    std::string Path_;
    struct sigaction Old_[3];
};

// Holds the end signals back on this thread while it lives, so that the file is made and its
// removal set up before one can end the process; one that came meanwhile arrives after.
class THoldEndSignals {
public:
    THoldEndSignals();
    ~THoldEndSignals();
    THoldEndSignals(const THoldEndSignals&) = delete;
    THoldEndSignals& operator=(const THoldEndSignals&) = delete;

private:
    sigset_t Old_;
};

}  // namespace sim
