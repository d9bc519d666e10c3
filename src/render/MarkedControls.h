// The controls whose drawn items may differ from the last frame's, as the form's marks tell.
#pragma once

#include <cstddef>
#include <vector>

#include "scene/Change.h"

namespace scene {
class TControl;
class TObject;
}  // namespace scene

namespace render {

// Every control marked, and everything below one marked with a change that reaches it
// (Geometry, Opacity or Visibility).
class TMarkedControls {
public:
    // `complete` when `marks` hold every change since the last frame.
    TMarkedControls(const std::vector<scene::TChangeMark>& marks, bool complete);

    // Whether every control kept its place in the painting order, so that old and new items
    // pair by control, and the marks tell all that changed: false when they are not complete,
    // when children came, went or moved, or when something other than a control (the form)
    // changed.
    bool Local() const { return Local_; }
    // Whether the control's item may differ from its old one; true for every control when the
    // marks are not Local().
    bool Holds(const scene::TControl* control) const;

private:
    std::size_t Slot(const scene::TObject* o) const;

    bool Local_ = false;
    // Open addressing, null for an empty slot, a power of two in size.
    std::vector<const scene::TObject*> Slots_;
};

}  // namespace render
