// What about a scene object changed in a way that shows. Setters mark their object with its
// form; whoever draws the form takes the marks once per frame.
#pragma once

#include <cstdint>

namespace scene {

class TObject;

// A set of kinds of change, one bit each.
enum class TChange : std::uint8_t {
    None = 0,
    // Place, size, turn or scale: what the object holds moves with it.
    Geometry = 1 << 0,
    // Fills, strokes, a wedge's angles, a button's face.
    Paint = 1 << 1,
    // The text or how it is set.
    Text = 1 << 2,
    // What the object holds is faded with it.
    Opacity = 1 << 3,
    // What the object holds is shown or hidden with it.
    Visibility = 1 << 4,
    // Children added, removed or put in another order.
    Children = 1 << 5,
};

constexpr TChange operator|(TChange a, TChange b) {
    return static_cast<TChange>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr TChange operator&(TChange a, TChange b) {
    return static_cast<TChange>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr TChange& operator|=(TChange& a, TChange b) { return a = a | b; }
// Whether `set` holds any of `kinds`.
constexpr bool HasAny(TChange set, TChange kinds) { return (set & kinds) != TChange::None; }

// The kinds of change that reach every object below the one marked.
inline constexpr TChange ReachesDescendants =
    TChange::Geometry | TChange::Opacity | TChange::Visibility;

// One object that changed since the marks were last taken, with all that changed about it.
struct TChangeMark {
    const TObject* Object = nullptr;
    TChange What = TChange::None;
    friend bool operator==(const TChangeMark&, const TChangeMark&) = default;
};

}  // namespace scene
