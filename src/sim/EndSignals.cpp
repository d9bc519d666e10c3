#include "sim/EndSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace sim {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path the handler removes, read in the handler: an atomic that takes no lock.
std::atomic<const char*> RemovedPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Only async-signal-safe calls. The action was reset to the default on entry (SA_RESETHAND)
// and the end signals are held while the handler runs, so the one raised again ends the
// process as soon as the handler returns, before any other end signal is taken.
extern "C" void RemoveAndEnd(int signal) {
    if (const char* path = RemovedPath.load()) unlink(path);
    raise(signal);
}

sigset_t EndSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

TRemoveOnEndSignal::TRemoveOnEndSignal(std::string path) : Path_(std::move(path)) {
    RemovedPath.store(Path_.c_str());
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    action.sa_mask = EndSignalSet();
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        sigaction(kEndSignals[i], nullptr, &Old_[i]);
        if (Old_[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &action, nullptr);
    }
}

TRemoveOnEndSignal::~TRemoveOnEndSignal() {
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &Old_[i], nullptr);
    RemovedPath.store(nullptr);
}

THoldEndSignals::THoldEndSignals() {
    const sigset_t set = EndSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &Old_);
}

THoldEndSignals::~THoldEndSignals() { pthread_sigmask(SIG_SETMASK, &Old_, nullptr); }

}  // namespace sim
