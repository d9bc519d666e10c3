// What changed in a form's picture since the last frame: the one place the renderer learns
// it. The form's marks tell whether anything changed, and which controls; only the items of
// those are compared with the last frame's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/DisplayList.h"
#include "scene/Change.h"
#include "scene/Form.h"

namespace render {

class TChangeTracker {
public:
    // Whether the form may paint other pixels than at this tracker's last take of its marks:
    // false only when nothing was marked since and nobody else took marks meanwhile.
    bool MayHaveChanged(const scene::TForm& form) const {
        return form.HasMarks() || form.MarksTaken() != MarksTaken_;
    }

    // Takes the form's marks of what changed since the last frame; once in every frame drawn,
    // whole or not, so that the next frame's marks hold only what changed after this one.
    void TakeMarks(scene::TForm& form);

    // The pixels within `frame` that differ between the last kept display list and `items`,
    // as boxes that do not overlap: the old and new boxes of every control that changed,
    // appeared, disappeared or changed places in the painting order. Only the items of
    // controls the taken marks name are compared, unless another reader took marks since
    // this tracker's last take or the marks cannot pair old and new items.
    std::vector<scene::TBoxI> Damage(const TDisplayList& items, const scene::TBoxI& frame) const;

    // How many leading items of `items` paint the same as in the last kept display list.
    std::size_t LeadingUnchanged(const TDisplayList& items) const;

    // Takes `items` as the form's present picture, for the next frame to compare with.
    void Keep(TDisplayList items);
    // Forgets the last display list: the next frame compares with nothing.
    void ForgetItems() { Items_.clear(); }
    // Forgets the last display list and the marks taken.
    void Forget();

private:
    TDisplayList Items_;
    // The marks of the present frame, and whether they hold every change since the last one.
    std::vector<scene::TChangeMark> Marks_;
    bool MarksComplete_ = false;
    // The form's count of takes of its marks after this tracker's last take. It is needed:
    // where another reader takes the marks (a second renderer of the same form, as in tests),
    // the marks this tracker takes next lack what that reader took.
    std::uint64_t MarksTaken_ = 0;
};

}  // namespace render
