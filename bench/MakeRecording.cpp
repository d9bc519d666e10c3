// Writes a long recording to standard output, made without a window the way the window's demo
// makes one: the autopilot plays, a step runs every 16 or 17 ms of a 60 Hz clock, the result is
// left to show for 2 s and the first tap waits 0.5 s, and the window's recorder writes it all
// with its checks. record_check.sh times its replay.
//   plumwick_make_recording [SECONDS]      default 1200
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "replay/Recorder.h"

namespace {

class TDemo {
public:
    TDemo() : Game_(PlumwickUnit1::Binding()) {
        anim::SetTimerService(&Timers_);
        Timers_.SetCounter(0);
        Form_ = Game_.MakeForm({});
        Recorder_.Start(*Form_, Timers_.Counter());
    }
    ~TDemo() {
        Recorder_.Finish(*Form_, Timers_.Counter());
        Form_.reset();
        anim::SetTimerService(nullptr);
    }

    // One turn of a 60 Hz loop: the time moves on, a step runs if the clock has a timer, and
    // the autopilot presses where the window's demo would.
    void Turn() {
        const std::uint32_t ms = (Turns_++ % 3 == 0) ? 16 : 17;
        if (Standing()) {
            Timers_.Advance(ms);
            IdleMs_ += ms;
            if (IdleMs_ >= (Over() ? 2000u : 500u)) {
                Press(Game_.Autopilot(*Form_).value_or(Game_.AutopilotTap(*Form_)));
                IdleMs_ = 0;
            }
        } else {
            IdleMs_ = 0;
            if (Timers_.Step(ms)) Recorder_.Step(*Form_, Timers_.Counter());
            if (!Over())
                if (const auto at = Game_.Autopilot(*Form_)) Press(*at);
        }
        Recorder_.Sync(*Form_, Timers_.Counter());
    }

    std::uint32_t Counter() const { return Timers_.Counter(); }

private:
    bool Over() const { return Game_.State(*Form_).Over; }
    bool Standing() const { return !Timers_.HasTimer() || Over(); }

    void Press(scene::TPointF at) {
        using TKind = scene::TInput::TKind;
        for (const scene::TInput& input :
             {scene::TInput{TKind::Move, at},
              scene::TInput{TKind::Press, at, scene::TMouseButton::mbLeft, scene::TShift::ssLeft},
              scene::TInput{TKind::Release, at}}) {
            Recorder_.Input(*Form_, input, Timers_.Counter());
            Form_->Deliver(input);
        }
    }

    binding::TGameBinding Game_;
    anim::TScriptedTimerService Timers_;
    std::unique_ptr<scene::TForm> Form_;
    replay::TRecorder Recorder_{[](std::string_view text) -> std::optional<std::string> {
                                    std::cout.write(text.data(),
                                                    static_cast<std::streamsize>(text.size()));
                                    if (!std::cout) return "cannot write the output";
                                    return std::nullopt;
                                },
                                Game_.State};
    std::uint64_t Turns_ = 0;
    std::uint32_t IdleMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::uint64_t seconds = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1200;
    {
        TDemo demo;
        while (demo.Counter() < seconds * 1000) demo.Turn();
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
