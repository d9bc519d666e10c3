#include "render/MarkedControls.h"

#include <algorithm>
#include <cstdint>

#include "scene/Control.h"

using scene::ReachesDescendants;
using scene::TChange;
using scene::TChangeMark;
using scene::TControl;
using scene::TObject;

namespace render {

namespace {

void AddWithDescendants(const TObject& o, bool descendants,
                        std::vector<const TObject*>& out) {
    out.push_back(&o);
    if (descendants)
        for (std::size_t i = 0; i < o.ChildrenCount(); ++i)
            AddWithDescendants(*o.Children(i), true, out);
}

}  // namespace

TMarkedControls::TMarkedControls(const std::vector<TChangeMark>& marks, bool complete) {
    // A mark on anything but a control (the form's client size) is rare enough to be met by
    // comparing everything.
    Local_ = complete && std::none_of(marks.begin(), marks.end(), [](const TChangeMark& m) {
                 return HasAny(m.What, TChange::Children) ||
                        !m.Object->TypeInfo().InheritsFrom(TControl::StaticTypeInfo());
             });
    if (!Local_) return;
    std::vector<const TObject*> controls;
    for (const TChangeMark& m : marks)
        AddWithDescendants(*m.Object, HasAny(m.What, ReachesDescendants), controls);
    // A table at least twice as large as the set: every item of every frame is looked up, and
    // a multiplication and a probe or two cost less than a search of a sorted list, which
    // branches unpredictably at every step.
    std::size_t size = 16;
    while (size < 2 * controls.size()) size *= 2;
    Slots_.assign(size, nullptr);
    for (const TObject* c : controls) {
        std::size_t k = Slot(c);
        while (Slots_[k] && Slots_[k] != c) k = (k + 1) & (Slots_.size() - 1);
        Slots_[k] = c;
    }
}

bool TMarkedControls::Holds(const TControl* control) const {
    if (Slots_.empty()) return true;
    const TObject* c = control;
    for (std::size_t k = Slot(c);; k = (k + 1) & (Slots_.size() - 1)) {
        if (Slots_[k] == c) return true;
        if (!Slots_[k]) return false;
    }
}

std::size_t TMarkedControls::Slot(const TObject* o) const {
    // Fibonacci hashing of the address without its alignment bits.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(o) >> 4);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 40) & (Slots_.size() - 1);
}

}  // namespace render
