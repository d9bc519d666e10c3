// A long headless game: millions of clock steps of 10 ms on the real form, with the autopilot
// that taps to keep the bird in the gaps (so columns recycle thousands of times) and clicks
// the button to play on whenever a game ends. Reports the pace in steps per second and the
// process's resident memory at start-up, after a warm-up and at the end; exits with status 1
// when memory grew after the warm-up.
//   plumwick_soak [STEPS]        default 5000000
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Autopilot.h"
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"

namespace {

using PlumwickUnit1::TPlumwickForm;

// VmRSS of this process, in kB; 0 when /proc cannot tell.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

scene::TControl& Child(scene::TObject& parent, std::size_t i) {
    return static_cast<scene::TControl&>(*parent.Children(i));
}

class TSoak {
public:
    TSoak() {
        anim::SetTimerService(&Timers_);
        Form_ = PlumwickUnit1::CreatePlumwickForm();
        for (std::size_t i = 0; i < 15; ++i) LastX_[i] = Column(i).Position().X();
    }
    ~TSoak() {
        Form_.reset();
        anim::SetTimerService(nullptr);
    }

    void Run(std::uint64_t steps) {
        for (std::uint64_t i = 0; i < steps; ++i) {
            Pilot();
            Timers_.Step(10);
            CountRecycled();
            if (!InPlay_ && Form_->LayoutWorld->HitTest()) InPlay_ = true;
            if (InPlay_ && !Form_->LayoutWorld->HitTest()) {
                InPlay_ = false;
                ++Games_;
            }
        }
    }

    std::uint64_t Games() const { return Games_; }
    std::uint64_t Recycled() const { return Recycled_; }
    std::int32_t Best() const { return Form_->LayoutWorld->Tag(); }

private:
    scene::TControl& Column(std::size_t i) { return Child(*Form_->LayoutWorld, i); }

    void Press(float x, float y) {
        Form_->MouseDown(scene::TMouseButton::mbLeft, scene::TShift::ssLeft, x, y);
        Form_->MouseUp(scene::TMouseButton::mbLeft, 0, x, y);
    }

    void Pilot() {
        if (const auto at = PlumwickUnit1::AutopilotPress(*Form_)) Press(at->X, at->Y);
    }

    void CountRecycled() {
        for (std::size_t i = 0; i < 15; ++i) {
            const float x = Column(i).Position().X();
            if (x > LastX_[i] + 3) ++Recycled_;
            LastX_[i] = x;
        }
    }

    anim::TScriptedTimerService Timers_;
    std::unique_ptr<TPlumwickForm> Form_;
    float LastX_[15] = {};
    bool InPlay_ = true;
    std::uint64_t Games_ = 0;
    std::uint64_t Recycled_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t steps = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5000000;
    const long atStart = ResidentKb();
    TSoak soak;
    // The first games make every buffer the game ever needs (label texts, the clock's list);
    // growth is measured from after them.
    const std::uint64_t warmUp = steps / 50;
    soak.Run(warmUp);
    const long afterWarmUp = ResidentKb();

    const auto begin = std::chrono::steady_clock::now();
    soak.Run(steps - warmUp);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const long atEnd = ResidentKb();

    std::printf("steps            %llu\n", static_cast<unsigned long long>(steps));
    std::printf("games            %llu\n", static_cast<unsigned long long>(soak.Games()));
    std::printf("columns recycled %llu\n", static_cast<unsigned long long>(soak.Recycled()));
    std::printf("best score       %d\n", soak.Best());
    std::printf("steps per second %.0f (%llu steps in %.1f s after the warm-up)\n",
                static_cast<double>(steps - warmUp) / seconds,
                static_cast<unsigned long long>(steps - warmUp), seconds);
    std::printf(
        "VmRSS            %ld kB at start, %ld kB after %llu warm-up steps, %ld kB at the end\n",
        atStart, afterWarmUp, static_cast<unsigned long long>(warmUp), atEnd);
    // Allocators keep some slack; a leak of even a few bytes per step would show as megabytes.
    const long growth = atEnd - afterWarmUp;
    std::printf("growth           %ld kB\n", growth);
    return growth > 1024 ? 1 : 0;
}
