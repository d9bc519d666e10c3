// The platform below the animation clock: a periodic timer and a time source. The windowed
// program installs one backed by the real system; tests and the headless driver install a
// TScriptedTimerService. Nothing in src/anim reads a real clock itself.
#pragma once

#include <cstdint>
#include <functional>

namespace anim {

// A timer handle; 0 means "no timer".
using TTimerHandle = std::uintptr_t;
using TTimerProc = std::function<void()>;

class IFMXTimerService {
public:
    virtual ~IFMXTimerService() = default;

    // A periodic timer that calls `callback` once per expiry, on the user-interface thread
    // and never while another callback or input handler runs. Returns 0 on failure.
    virtual TTimerHandle CreateTimer(std::uint32_t periodMs, TTimerProc callback) = 0;
    // Returns false for an unknown handle.
    virtual bool DestroyTimer(TTimerHandle timer) = 0;
    // The current time in seconds: the service's millisecond counter divided by 1000, so it
    // goes backwards once if that counter wraps (the scripted service's is 32 bits wide).
    virtual double GetTick() = 0;
};

// Installs the process-wide timer service (nullptr: none, so no timer can be created and the
// time stands at 0). Installing a different service shuts the animation clock down first,
// since its timer belongs to the service that made it; the next Start makes a new clock.
// The caller keeps ownership and must keep the service alive while it is installed.
void SetTimerService(IFMXTimerService* service);
// Installs `service` and returns the one installed before, leaving the animation clock alone:
// for TClockContext, which puts its own clock in place at the same time.
IFMXTimerService* ExchangeTimerService(IFMXTimerService* service);
IFMXTimerService* TimerService();

}  // namespace anim
