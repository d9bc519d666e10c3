// The animation clock's timer, serviced by the message loop itself: the loop sleeps in
// SDL_WaitEventTimeout until the next deadline or the next event, whichever comes first, and
// then runs the timers that are due, on its own thread, between two events.
//
// Each timer keeps an absolute grid of its period from the moment it was made, so expiries
// keep their rate without drift however late one is run. A loop that stalls runs one expiry
// per timer afterwards and skips the deadlines it missed, like a windowing system's timer
// message, which never queues up: the game is never stepped in a catch-up burst.
//
// No other thread is involved, so nothing has to wake the loop from outside.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "anim/TimerService.h"

namespace app {

// The sooner of two waits in milliseconds, where -1 is for ever: how long the loop may sleep
// for two parts that each say how long they may wait.
constexpr int SoonerWait(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

class TLoopTimerService final : public anim::IFMXTimerService {
public:
    // A millisecond counter.
    using TClock = std::function<std::uint64_t()>;

    // Reads SDL's 64-bit millisecond counter, or `clock` when one is given.
    explicit TLoopTimerService(TClock clock = {});

    anim::TTimerHandle CreateTimer(std::uint32_t periodMs, anim::TTimerProc callback) override;
    bool DestroyTimer(anim::TTimerHandle timer) override;
    // The millisecond counter in seconds.
    double GetTick() override;

    // How long the loop may sleep: milliseconds until the earliest deadline, 0 when a timer
    // is due, -1 when there is no timer or the time is paused.
    int WaitMs() const;
    // Runs one expiry of every timer that is due and moves its deadline to the first point
    // of its grid after now. Callbacks may create and destroy timers, their own included; a
    // timer created here waits for its first period. Returns the number of expiries run: none
    // while paused.
    int RunDue();

    // Stops the service's time until the matching Resume (pairs may nest): the time between
    // is left out of GetTick and of every timer's grid, as if it had not passed, and no timer
    // runs. A modal message box holds the loop that long, and the player's pause holds the
    // game: their time is nobody's step.
    void Pause();
    void Resume();
    bool Paused() const { return Pauses_ > 0; }

    // The injected millisecond counter itself, paused or not: for what runs on the loop's
    // time beside the game (the controllers' watch). A counter that goes back (a restored
    // virtual machine, a faked clock) is taken as no time passing, here and everywhere: the
    // time goes on from where it stood.
    std::uint64_t ClockMs() const;

    // The counter as GetTick gives it, in milliseconds.
    std::uint64_t CounterMs() const { return Now(); }
    // Holds the time at its present value until the matching Unlatch (pairs may nest):
    // everything that one event or one pass of the timers does sees one time, the time that a
    // recording of it states.
    void Latch();
    void Unlatch();

private:
    // The counter less the time spent paused; it stands still while paused.
    std::uint64_t Now() const;

    struct TTimer {
        std::uint32_t PeriodMs;
        std::uint64_t NextDeadline;  // on the grid creation time + k × PeriodMs
        std::shared_ptr<anim::TTimerProc> Callback;
    };

    TClock Clock_;
    // The counter's last reading, and how far it went back in all.
    mutable std::uint64_t LastClock_ = 0;
    mutable std::uint64_t Back_ = 0;
    std::uint64_t Skipped_ = 0;
    std::uint64_t PausedAt_ = 0;
    int Pauses_ = 0;
    int Latches_ = 0;
    std::uint64_t LatchedAt_ = 0;
    std::map<anim::TTimerHandle, TTimer> Timers_;
    anim::TTimerHandle NextHandle_ = 1;
    // RunDue's list of the timers due, kept between passes so that a step allocates nothing.
    std::vector<anim::TTimerHandle> Due_;
};

}  // namespace app
