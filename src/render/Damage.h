// Damaged pixels as boxes that do not overlap, and the parts of a box that others leave
// uncovered.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/Geometry.h"

namespace render {

// The number of pixels in a box.
inline std::int64_t Area(const scene::TBoxI& b) {
    return b.Empty() ? 0 : std::int64_t{b.Width()} * b.Height();
}

// Damaged pixels as boxes that do not overlap, each drawn again on its own. A box that
// overlaps one already there is merged with it when their bounds waste little (a control's
// old and new place, the overlapping parts of one moving group), and otherwise cut around it, so
// that the list stays about as long as the number of changes. A banded region would instead cut
// every box at every other box's top and bottom, and a row of tall controls that all move makes
// that hundreds of slivers, each costing a round of painting calls.
class TDamage {
public:
    // Damage within `frame`; whatever is added beyond it is left out.
    explicit TDamage(const scene::TBoxI& frame) : Frame_(frame) {}

    void Add(scene::TBoxI b);
    const std::vector<scene::TBoxI>& Boxes() const { return Boxes_; }

private:
    scene::TBoxI Frame_;
    std::vector<scene::TBoxI> Boxes_;
    // Working space of Add, kept for its memory.
    std::vector<scene::TBoxI> Pieces_, Next_;
};

// The part of a box not under any of `covers`, as boxes that do not overlap, appended to
// `out`; `scratch` is working space.
void Uncovered(const scene::TBoxI& box, const std::vector<scene::TBoxI>& covers,
               std::vector<scene::TBoxI>& out, std::vector<scene::TBoxI>& scratch);

}  // namespace render
