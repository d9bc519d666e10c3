// A timer service driven by hand, for tests and the headless driver: time moves only when the
// caller advances the 32-bit millisecond counter, and the periodic timer expires only when the
// caller delivers an expiry.
#pragma once

#include <cstdint>
#include <map>

#include "anim/TimerService.h"

namespace anim {

class TScriptedTimerService : public IFMXTimerService {
public:
    TScriptedTimerService() = default;
    // Uninstalls itself (shutting the clock down) when it is the installed service.
    ~TScriptedTimerService() override;
    TScriptedTimerService(const TScriptedTimerService&) = delete;
    TScriptedTimerService& operator=(const TScriptedTimerService&) = delete;

    TTimerHandle CreateTimer(std::uint32_t periodMs, TTimerProc callback) override;
    bool DestroyTimer(TTimerHandle timer) override;
    // Counter / 1000.
    double GetTick() override;

    // The millisecond counter, 32 bits wide: it wraps at 2^32.
    std::uint32_t Counter() const { return Counter_; }
    void SetCounter(std::uint32_t ms) { Counter_ = ms; }
    void Advance(std::uint32_t ms) { Counter_ += ms; }

    // Delivers one expiry of every live timer (the clock has at most one). Returns whether a
    // timer was live, that is whether a step ran.
    bool Fire();
    // Advance(ms), then Fire().
    bool Step(std::uint32_t ms) {
        Advance(ms);
        return Fire();
    }

    // While set, CreateTimer fails (returns 0).
    void SetFailCreate(bool fail) { FailCreate_ = fail; }

    // Inspection.
    bool HasTimer() const { return !Timers_.empty(); }
    std::size_t TimerCount() const { return Timers_.size(); }
    // The period of the most recently created live timer; 0 when none is live.
    std::uint32_t PeriodMs() const;
    // How many timers were created so far (successfully).
    int CreateCount() const { return CreateCount_; }

private:
    struct TTimer {
        std::uint32_t PeriodMs;
        TTimerProc Callback;
    };
    std::uint32_t Counter_ = 0;
    bool FailCreate_ = false;
    TTimerHandle NextHandle_ = 1;
    int CreateCount_ = 0;
    std::map<TTimerHandle, TTimer> Timers_;
};

}  // namespace anim
