/*
 * Keeps totals and times in performance counter ticks. Step extends the current run or starts
 * another, and copies it to the best as soon as it is longer, so that Report needs no call to
 * close a run.
 */
#include "app/RunStats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

TRunStats::TRunStats() {
    const char* v = std::getenv("PLUMWICK_STATS");
    Enabled_ = v && std::strcmp(v, "1") == 0;
    Frequency_ = SDL_GetPerformanceFrequency();
}

void TRunStats::Step() {
    if (!Enabled_) return;
    ++Steps_;
    const Uint64 now = SDL_GetPerformanceCounter();
    // With a frequency of 1000, a gap of 100 ticks continues the run and 101 starts a new one.
    if (RunSteps_ == 0 || now - LastStep_ > Frequency_ / 10) {
        RunStart_ = now;
        RunSteps_ = 0;
    }
    ++RunSteps_;
    LastStep_ = now;
    // The rate counts the intervals between the run's first and last step.
    if (RunSteps_ > BestSteps_) {
        BestSteps_ = RunSteps_;
        BestSpan_ = now - RunStart_;
    }
}

void TRunStats::Frame() {
    if (!Enabled_) return;
    if (Frames_++ == 0) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        std::fprintf(stderr, "plumwick: first frame at %lld ns\n", static_cast<long long>(ns));
    }
}

void TRunStats::Report() const {
    if (!Enabled_) return;
    const double span = static_cast<double>(BestSpan_) / static_cast<double>(Frequency_);
    // 11 steps over 0.5 s hold 10 intervals: 20 steps/s. With no steps the subtraction would wrap,
    // but the zero span avoids it.
    const double rate = span > 0 ? static_cast<double>(BestSteps_ - 1) / span : 0.0;
    std::fprintf(
        stderr,
        "plumwick: %llu steps, %llu frames; longest run %llu steps in %.3f s: %.2f steps/s\n",
        static_cast<unsigned long long>(Steps_), static_cast<unsigned long long>(Frames_),
        static_cast<unsigned long long>(BestSteps_), span, rate);
}

}  // namespace app
