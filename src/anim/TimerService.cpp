/*
 * Holds the one process-wide service pointer, which it never deletes.
 */
#include "anim/TimerService.h"

#include "anim/AniThread.h"

namespace anim {

namespace {
IFMXTimerService* InstalledService = nullptr;
}

void SetTimerService(IFMXTimerService* service) {
    // Setting the same service again must leave a running clock alone.
    if (service == InstalledService) return;
    // Runs while the old service is still installed, so the clock's timer can be destroyed through
    // it.
    ShutdownAniThread();
    InstalledService = service;
}

IFMXTimerService* ExchangeTimerService(IFMXTimerService* service) {
    IFMXTimerService* before = InstalledService;
    InstalledService = service;
    return before;
}

IFMXTimerService* TimerService() { return InstalledService; }

}  // namespace anim
