// A form's display list kept from one frame to the next, and brought up to date from the form's
// change marks: only the items of what was marked are built again, every other item stays as
// it was, and the damage is the old and new boxes of the items built again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "render/DisplayList.h"
#include "scene/Change.h"
#include "scene/Form.h"

namespace render {

// What the kept list asks of its owner while it builds and drops items. Calls come in the order
// of the work, so that a control dropped and built again in one update is asked for its text
// after it was dropped.
class TItemSource {
public:
    virtual ~TItemSource() = default;
    // The text layout of a label or button drawn through `device`; it must live until the
    // control is dropped or the text is asked for again.
    virtual const TTextLayout& Text(const scene::TTextControl& c, const scene::TMatrix& device) = 0;
    // The item of the control with this serial left the list, or is about to be built for a
    // control that had none: whatever is kept for it goes. The control may no longer exist.
    virtual void Dropped(std::uint64_t serial) = 0;
    // The control's own shape, face or size changed: what was painted of it is stale.
    virtual void Repainted(const scene::TControl* c) = 0;
    // Everything is built again: all that is kept for any control goes.
    virtual void DroppedAll() = 0;
};

// What one update changed.
struct TKeptUpdate {
    // The pixels within the frame that may differ from the last update's picture, as boxes that
    // do not overlap.
    std::vector<scene::TBoxI> Damage;
    // How many leading items stand as they stood at the last update.
    std::size_t Unchanged = 0;
    // How many items were built.
    std::size_t Built = 0;
    // Whether the whole list was built anew (the first update, or marks that cannot tell what
    // changed); the damage is then the whole frame.
    bool Whole = false;
};

// The list is kept as a tree of nodes, one for each control drawn (and the form's, the root),
// each owning its control's item and the nodes of its children. A control marked has its node,
// or its node and all below it, built again in place; the flat list is written again by one
// walk over the tree only when items came, went or changed places, else the items built again
// are written over their old selves.
//
// The form's marks have one owner: whoever updates a kept list from a form takes its marks,
// and nobody else does. An owner that lets another reader take them calls Clear before the
// next update.
class TKeptList {
public:
    TKeptList();
    ~TKeptList();
    TKeptList(const TKeptList&) = delete;
    TKeptList& operator=(const TKeptList&) = delete;

    // Whether the form may paint other pixels than at this list's last update: false only when
    // it is the form of that update and nothing was marked since.
    bool MayHaveChanged(const scene::TForm& form) const {
        return form.Serial() != Form_ || form.HasMarks();
    }

    // Takes the form's marks and brings the list up to the form as it stands. `base` maps the
    // form's client coordinates to device pixels, `frame` is the device area drawn and
    // `canvas` the whole device frame of the form. The first update after Clear builds
    // everything anew; so must one whose base, frame or canvas differ from the last (call Clear
    // first).
    TKeptUpdate Update(scene::TForm& form, const scene::TMatrix& base, const scene::TBoxI& frame,
                       const scene::TBoxI& canvas, TItemSource& source);

    const TDisplayList& Items() const { return Items_; }
    const TItemStates& States() const { return States_; }

    // Forgets the list: the next update builds everything anew.
    void Clear();

private:
    struct TNode;
    class TWork;
    friend class TWork;

    // The serial of the form at the last update; none is 0.
    std::uint64_t Form_ = 0;
    TDisplayList Items_;
    TItemStates States_;
    // The form's node; null after Clear.
    std::unique_ptr<TNode> Root_;
    // The nodes of the tree by the serials of their controls (and the form's).
    std::unordered_map<std::uint64_t, TNode*> Nodes_;
    // Counts the updates: a node made in the current one has no place in Items_ yet.
    std::uint64_t Updates_ = 0;
};

}  // namespace render
