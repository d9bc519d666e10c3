// What changed in a form's picture since the last frame: the one place the renderer learns
// it. Today it compares the form's scene revision and then the display list item by item with
// the last frame's; a form that tells what changed can take its place behind the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/DisplayList.h"
#include "scene/Form.h"

namespace render {

class TChangeTracker {
public:
    // Whether the form may paint other pixels than at the last Keep of the same form: false
    // only when its scene has not changed since.
    bool MayHaveChanged(const scene::TForm& form) const {
        return form.SceneRevision() != SceneRevision_;
    }

    // The pixels within `frame` that differ between the last kept display list and `items`,
    // as boxes that do not overlap: the old and new boxes of every control that changed,
    // appeared, disappeared or changed places in the painting order.
    std::vector<scene::TBoxI> Damage(const TDisplayList& items, const scene::TBoxI& frame) const;

    // How many leading items of `items` paint the same as in the last kept display list.
    std::size_t LeadingUnchanged(const TDisplayList& items) const;

    // Takes `items` as the form's present picture, for the next frame to compare with.
    void Keep(const scene::TForm& form, TDisplayList items);
    // Forgets the last display list: the next frame compares with nothing.
    void ForgetItems() { Items_.clear(); }
    // Forgets the last display list and the scene's revision.
    void Forget();

private:
    TDisplayList Items_;
    std::uint64_t SceneRevision_ = 0;
};

}  // namespace render
