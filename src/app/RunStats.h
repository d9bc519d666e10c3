// Figures for measuring the program from outside, printed to standard error when the
// environment variable PLUMWICK_STATS is set to 1: the wall-clock time of the first frame as
// soon as it is shown, and at exit the number of clock steps and frames and the step rate of
// the longest unbroken run of steps (the clock pauses between games, so runs are split at
// gaps of more than a tenth of a second).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace app {

class TRunStats {
public:
    // Reads PLUMWICK_STATS.
    TRunStats();
    bool Enabled() const { return Enabled_; }

    void Step();
    void Frame();
    // Prints the exit figures.
    void Report() const;

private:
    bool Enabled_ = false;
    std::uint64_t Steps_ = 0;
    std::uint64_t Frames_ = 0;
    Uint64 Frequency_ = 1;
    Uint64 RunStart_ = 0;
    Uint64 LastStep_ = 0;
    std::uint64_t RunSteps_ = 0;
    std::uint64_t BestSteps_ = 0;
    Uint64 BestSpan_ = 0;
};

}  // namespace app
