#include "anim/AniThread.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "anim/Animation.h"

namespace anim {

namespace {
// Destroyed only by ShutdownAniThread, never by the exit handlers: at exit the timer service
// it holds may be gone already, whichever order other files' objects are destroyed in.
TAniThread* ProcessClock = nullptr;
}  // namespace

TAniThread& AniThread() {
    if (!ProcessClock) ProcessClock = new TAniThread(TimerService());
    return *ProcessClock;
}

TAniThread* CurrentAniThread() { return ProcessClock; }

void ShutdownAniThread() {
    // Taken out first, so that CurrentAniThread() is already nullptr while it is destroyed.
    std::unique_ptr<TAniThread> clock(std::exchange(ProcessClock, nullptr));
}

TClockContext::~TClockContext() {
    if (!Clock_) return;
    Enter();
    ShutdownAniThread();
    Leave();
}

void TClockContext::Enter() {
    if (Entered_) return;
    OuterService_ = ExchangeTimerService(Service_);
    OuterClock_ = std::exchange(ProcessClock, Clock_);
    Entered_ = true;
}

void TClockContext::Leave() {
    if (!Entered_) return;
    Clock_ = std::exchange(ProcessClock, OuterClock_);
    ExchangeTimerService(OuterService_);
    Entered_ = false;
}

TAniThread::TAniThread(IFMXTimerService* service)
    : Service_(service), Interval_(IntervalFor(FrameRate_)) {}

TAniThread::~TAniThread() {
    DestroyTimer();
    for (TAnimation* ani : List_) ani->Abandon();
}

std::uint32_t TAniThread::IntervalFor(int fps) {
    fps = std::clamp(fps, 5, 100);
    const auto interval = static_cast<std::uint32_t>(10 * static_cast<int>(1000.0 / fps / 10));
    return interval == 0 ? 1 : interval;
}

double TAniThread::Now() const { return Service_ ? Service_->GetTick() : 0.0; }

void TAniThread::CreateTimer() {
    if (Timer_ != 0 || !Service_) return;
    Timer_ = Service_->CreateTimer(Interval_, [this] { Step(); });
}

void TAniThread::DestroyTimer() {
    if (Timer_ == 0) return;
    if (Service_) Service_->DestroyTimer(Timer_);
    Timer_ = 0;
}

void TAniThread::UpdateEnabled() {
    if (List_.empty())
        DestroyTimer();
    else
        CreateTimer();
}

void TAniThread::AddAnimation(TAnimation* ani) {
    if (std::find(List_.begin(), List_.end(), ani) == List_.end()) List_.push_back(ani);
    if (!Enabled()) Time_ = Now();
    UpdateEnabled();
}

void TAniThread::RemoveAnimation(TAnimation* ani) {
    const auto it = std::find(List_.begin(), List_.end(), ani);
    if (it != List_.end()) {
        // One registered before the animation being visited moves that one, and the rest of
        // the visit, down a place. Any other removal leaves the visit's place as it is.
        if (it - List_.begin() < Visit_) --Visit_;
        List_.erase(it);
    }
    UpdateEnabled();
}

void TAniThread::Step() {
    const double now = Now();
    DeltaTime_ = now - Time_;
    Time_ = now;
    // Two expiries within one millisecond measure nothing, and a wrapped millisecond counter
    // measures a negative time: such a step processes nothing, and the next one measures
    // from it.
    if (DeltaTime_ <= 0) return;

    const auto time = static_cast<float>(now);
    const auto delta = static_cast<float>(DeltaTime_);
    // Last registered first. Handlers may add and remove animations meanwhile: one added is
    // appended behind the visit and waits for the next step; RemoveAnimation keeps Visit_ on
    // the animation being visited.
    for (Visit_ = static_cast<std::ptrdiff_t>(List_.size()) - 1; Visit_ >= 0; --Visit_) {
        TAnimation* ani = List_[static_cast<std::size_t>(Visit_)];
        if (ani->Running()) ani->ProcessTick(time, delta);
    }

    // The period follows the frame-rate setting; the timer is made anew only when
    // the period changes.
    const std::uint32_t interval = IntervalFor(std::max(FrameRate_, 5));
    if (interval != Interval_) {
        Interval_ = interval;
        if (Enabled()) {
            DestroyTimer();
            CreateTimer();
        }
    }
}

}  // namespace anim
