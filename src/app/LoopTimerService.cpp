#include "app/LoopTimerService.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace app {

TLoopTimerService::TLoopTimerService(TClock clock) : Clock_(std::move(clock)) {
    if (!Clock_) Clock_ = [] { return static_cast<std::uint64_t>(SDL_GetTicks64()); };
}

std::uint64_t TLoopTimerService::ClockMs() const {
    const std::uint64_t clock = Clock_();
    if (clock < LastClock_) Back_ += LastClock_ - clock;
    LastClock_ = clock;
    return clock + Back_;
}

std::uint64_t TLoopTimerService::Now() const {
    if (Latches_ > 0) return LatchedAt_;
    return (Pauses_ > 0 ? PausedAt_ : ClockMs()) - Skipped_;
}

void TLoopTimerService::Latch() {
    if (Latches_ == 0) LatchedAt_ = Now();
    ++Latches_;
}

void TLoopTimerService::Unlatch() {
    if (Latches_ > 0) --Latches_;
}

void TLoopTimerService::Pause() {
    // Within a latch the time stands at the latched value: the event that pauses and
    // everything until the resume see one time, and a recording holds no time between.
    if (Pauses_++ == 0) PausedAt_ = Latches_ > 0 ? LatchedAt_ + Skipped_ : ClockMs();
}

void TLoopTimerService::Resume() {
    if (Pauses_ == 0) return;
    if (--Pauses_ == 0) Skipped_ += ClockMs() - PausedAt_;
}

anim::TTimerHandle TLoopTimerService::CreateTimer(std::uint32_t periodMs,
                                                  anim::TTimerProc callback) {
    if (!callback) return 0;
    periodMs = std::max<std::uint32_t>(periodMs, 1);
    const anim::TTimerHandle handle = NextHandle_++;
    Timers_.emplace(handle, TTimer{periodMs, Now() + periodMs,
                                   std::make_shared<anim::TTimerProc>(std::move(callback))});
    return handle;
}

bool TLoopTimerService::DestroyTimer(anim::TTimerHandle timer) { return Timers_.erase(timer) != 0; }

double TLoopTimerService::GetTick() { return static_cast<double>(Now()) / 1000.0; }

int TLoopTimerService::WaitMs() const {
    if (Timers_.empty() || Pauses_ > 0) return -1;
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [handle, timer] : Timers_) next = std::min(next, timer.NextDeadline);
    const std::uint64_t now = Now();
    if (next <= now) return 0;
    return static_cast<int>(std::min<std::uint64_t>(next - now, std::numeric_limits<int>::max()));
}

int TLoopTimerService::RunDue() {
    if (Pauses_ > 0) return 0;
    const std::uint64_t now = Now();
    // The last pass's list, held here while the callbacks run.
    std::vector<anim::TTimerHandle> due = std::move(Due_);
    due.clear();
    for (const auto& [handle, timer] : Timers_)
        if (timer.NextDeadline <= now) due.push_back(handle);

    int run = 0;
    for (const anim::TTimerHandle handle : due) {
        // An earlier callback of this pass may have destroyed it.
        const auto it = Timers_.find(handle);
        if (it == Timers_.end()) continue;
        TTimer& timer = it->second;
        // Deadlines missed while the loop was busy are skipped, not made up for.
        timer.NextDeadline += ((now - timer.NextDeadline) / timer.PeriodMs + 1) * timer.PeriodMs;
        // Held by a copy of the pointer: the callback may destroy its own timer.
        const std::shared_ptr<anim::TTimerProc> callback = timer.Callback;
        (*callback)();
        ++run;
    }
    Due_ = std::move(due);
    return run;
}

}  // namespace app
