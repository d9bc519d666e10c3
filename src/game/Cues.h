// The game's cues: a sound for each thing the player does or meets, in the order of the cue
// list the game hands its hosts.
#pragma once

#include <array>
#include <string_view>

#include "binding/GameBinding.h"

namespace PlumwickUnit1 {

enum class TCue : binding::TCue { Wing, Point, Crash, Bottom, Click };

inline constexpr std::array<TCue, 5> kCues = {TCue::Wing, TCue::Point, TCue::Crash, TCue::Bottom,
                                              TCue::Click};

constexpr std::string_view CueName(TCue cue) {
    switch (cue) {
        case TCue::Wing: return "wing";
        case TCue::Point: return "point";
        case TCue::Crash: return "crash";
        case TCue::Bottom: return "bottom";
        case TCue::Click: return "click";
    }
    return "?";
}

}  // namespace PlumwickUnit1
