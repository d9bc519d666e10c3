// The sounds the program plays: one for each thing the player does or meets.
#pragma once

#include <array>
#include <string_view>

namespace app {

enum class TCue { Wing, Point, Crash, Bottom, Click };

inline constexpr std::array<TCue, 5> kCues = {TCue::Wing, TCue::Point, TCue::Crash,
                                               TCue::Bottom, TCue::Click};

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

}  // namespace app
