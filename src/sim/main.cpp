#include <iostream>
#include <memory>

#include "app/SoundMixer.h"
#include "game/Binding.h"
#include "sim/Script.h"

namespace {

app::TCue CueOf(scene::TGameEvent event) {
    switch (event) {
        case scene::TGameEvent::Tap: return app::TCue::Wing;
        case scene::TGameEvent::Point: return app::TCue::Point;
        case scene::TGameEvent::Crash: return app::TCue::Crash;
        case scene::TGameEvent::Bottom: return app::TCue::Bottom;
        case scene::TGameEvent::Click: return app::TCue::Click;
    }
    return app::TCue::Click;
}

// A clip's sound: the window's own sounds and mixer, at the rate the window plays them.
sim::TClipSound ClipSound() {
    constexpr int kRate = 48000;
    auto mixer = std::make_shared<app::TSoundMixer>(std::make_shared<app::TSoundBank>(kRate));
    return {.Rate = kRate,
            .Start = [mixer](scene::TGameEvent event) { mixer->Start(CueOf(event)); },
            .Mix = [mixer](std::span<float> out) { mixer->Mix(out); }};
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return sim::Main(argc, argv, std::cin, std::cout, std::cerr, PlumwickUnit1::Binding(),
                     ClipSound);
}
