#include "anim/ScriptedTimerService.h"

#include <utility>

namespace anim {

TScriptedTimerService::~TScriptedTimerService() {
    if (TimerService() == this) SetTimerService(nullptr);
}

TTimerHandle TScriptedTimerService::CreateTimer(std::uint32_t periodMs, TTimerProc callback) {
    if (FailCreate_ || !callback) return 0;
    const TTimerHandle h = NextHandle_++;
    Timers_.emplace(h, TTimer{periodMs, std::move(callback)});
    ++CreateCount_;
    return h;
}

bool TScriptedTimerService::DestroyTimer(TTimerHandle timer) { return Timers_.erase(timer) > 0; }

double TScriptedTimerService::GetTick() { return Counter_ / 1000.0; }

bool TScriptedTimerService::Fire() {
    if (Timers_.empty()) return false;
    // A callback may destroy or create timers (the clock does when its last animation ends):
    // walk by handle, deliver only to timers that existed when the expiry came, and copy each
    // callback before it runs.
    const TTimerHandle end = NextHandle_;
    TTimerHandle next = 0;
    for (auto it = Timers_.lower_bound(next); it != Timers_.end() && it->first < end;
         it = Timers_.lower_bound(next)) {
        next = it->first + 1;
        TTimerProc callback = it->second.Callback;
        callback();
    }
    return true;
}

std::uint32_t TScriptedTimerService::PeriodMs() const {
    return Timers_.empty() ? 0 : Timers_.rbegin()->second.PeriodMs;
}

}  // namespace anim
