#include "render/KeptList.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "render/Damage.h"
#include "scene/Text.h"

using scene::HasAny;
using scene::ReachesDescendants;
using scene::TBoxI;
using scene::TChange;
using scene::TChangeMark;
using scene::TControl;
using scene::TForm;
using scene::TMatrix;
using scene::TObject;

namespace render {

namespace {

// The serials of the controls among the object's children, in their order.
std::vector<std::uint64_t> ChildSerials(const TObject& o) {
    std::vector<std::uint64_t> out;
    out.reserve(o.ChildrenCount());
    for (std::size_t i = 0; i < o.ChildrenCount(); ++i)
        if (AsControl(o.Children(i))) out.push_back(o.Children(i)->Serial());
    return out;
}

template <class T>
bool Holds(const std::vector<T>& sorted, const std::type_identity_t<T>& v) {
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// The kinds of change after which what was painted of the control itself is stale.
constexpr TChange OwnPaint = TChange::Paint | TChange::Text | TChange::Geometry;
// Every kind of change to the control itself, as against its children.
constexpr TChange OwnChange = OwnPaint | TChange::Opacity | TChange::Visibility;

}  // namespace

// One update: the marks worked off in order, the damage gathered on the way.
class TKeptList::TWork {
public:
    TWork(TKeptList& list, const TForm& form, const TBoxI& frame, const TBoxI& canvas,
          TItemSource& source)
        : L_(list), Form_(form), Frame_(frame), Canvas_(canvas), Source_(source), Damage_(frame) {}

    // Brings the list up to the form from `marks`; false where they cannot tell where the
    // changed controls stand, and the whole list must be built anew.
    bool Apply(const std::vector<TChangeMark>& marks);
    // Builds the whole list anew.
    void Whole(const TMatrix& base);

    TKeptUpdate Result() {
        TKeptUpdate u;
        u.Damage = Damage_.Boxes();
        u.Unchanged = std::min(First_, L_.Items_.size());
        u.Built = Built_;
        return u;
    }

private:
    void Build(const TControl& c, const TMatrix& m, double opacity, bool fresh, TDisplayList& items,
               TItemStates& states);
    std::optional<std::size_t> Locate(const TObject& o, std::vector<TNode*>& chain);
    TNode* Find(const TObject& o, std::vector<TNode*>& chain, std::size_t& pos);
    void Splice(std::size_t pos, std::size_t count, const TDisplayList& items,
                const TItemStates& states, const std::vector<TNode*>& chain);
    void LeaveChildren(const TObject& parent);
    void EnterChildren(const TObject& parent);
    void Subtrees(const TObject& parent, std::vector<const TControl*>& controls);
    void Own(const TControl& c);
    // Whether the control was built whole in this update already, or will be with all below a
    // control above it.
    bool Done(const TObject& o) const {
        if (Holds(Entered_, &o)) return true;
        for (const TObject* p = o.Parent(); p; p = p->Parent())
            if (Holds(Roots_, p) || Holds(Entered_, p)) return true;
        return false;
    }

    TKeptList& L_;
    const TForm& Form_;
    const TBoxI Frame_, Canvas_;
    TItemSource& Source_;
    TDamage Damage_;
    // The first position at which the list changed.
    std::size_t First_ = std::numeric_limits<std::size_t>::max();
    // Sorted: the controls marked with a change of their own, and those of them whose change
    // reaches everything below them.
    std::vector<const TObject*> Own_, Roots_;
    // Sorted: the children that came into the list with all below them.
    std::vector<const TObject*> Entered_;
    // Items built.
    std::size_t Built_ = 0;
    // Whether the marks named a control at a place the kept list does not know.
    bool Lost_ = false;
    std::vector<const TObject*> Up_;
};

// Appends the items of the control and everything below it, as children of a parent drawn
// through `m` at `opacity`, and brings their nodes up to date. The nodes of a subtree built
// again are reused, and those of controls no longer drawn there go.
void TKeptList::TWork::Build(const TControl& c, const TMatrix& m, double opacity, bool fresh,
                             TDisplayList& items, TItemStates& states) {
    TMatrix device;
    double op = 0;
    if (!Reaches(c, m, opacity, device, op)) {
        L_.EraseNodes(c.Serial());
        return;
    }
    // Whatever is kept for the control stood for an item that left the list.
    if (fresh) Source_.Dropped(c.Serial());
    TNode& node = L_.Nodes_[c.Serial()];
    node.Device = device;
    node.Opacity = op;
    node.HasItem = false;
    const std::size_t start = items.size();
    if (const auto kind = DrawKindOf(c)) {
        const TTextLayout* text =
            HasText(*kind) ? &Source_.Text(static_cast<const scene::TTextControl&>(c), node.Device)
                           : nullptr;
        TDrawItem item;
        TItemState state;
        if (MakeItem(c, *kind, node.Device, node.Opacity, Frame_, Canvas_, text, item, state)) {
            items.push_back(item);
            ++Built_;
            states.push_back(state);
            node.HasItem = true;
        } else if (text) {
            Source_.Dropped(c.Serial());
        }
    }
    std::size_t k = 0;
    bool same = true;
    for (std::size_t i = 0; same && i < c.ChildrenCount(); ++i)
        if (const TControl* child = AsControl(c.Children(i)))
            same = k < node.Children.size() && node.Children[k++] == child->Serial();
    if (!same || k != node.Children.size()) {
        std::vector<std::uint64_t> now = ChildSerials(c);
        for (const std::uint64_t child : node.Children)
            if (std::find(now.begin(), now.end(), child) == now.end()) L_.EraseNodes(child);
        node.Children = std::move(now);
    }
    // The node stays where it is while others come and go: the map moves no element.
    for (std::size_t i = 0; i < c.ChildrenCount(); ++i)
        if (const TControl* child = AsControl(c.Children(i)))
            Build(*child, node.Device, node.Opacity, fresh, items, states);
    node.Count = items.size() - start;
}

// The position in the list of the control's own item (or where it would stand), and the nodes
// of the objects above it, the form's first; none when an object above it is not drawn.
std::optional<std::size_t> TKeptList::TWork::Locate(const TObject& o, std::vector<TNode*>& chain) {
    chain.clear();
    if (&o == &Form_) return 0;
    Up_.clear();
    for (const TObject* p = o.Parent(); p; p = p->Parent()) Up_.push_back(p);
    if (Up_.empty() || Up_.back() != &Form_) return std::nullopt;
    std::size_t at = 0;
    for (std::size_t i = Up_.size(); i-- > 0;) {
        const auto it = L_.Nodes_.find(Up_[i]->Serial());
        if (it == L_.Nodes_.end()) return std::nullopt;
        TNode& node = it->second;
        chain.push_back(&node);
        if (node.HasItem) ++at;
        const std::uint64_t next = (i > 0 ? Up_[i - 1] : &o)->Serial();
        const auto child = std::find(node.Children.begin(), node.Children.end(), next);
        if (child == node.Children.end()) {
            Lost_ = true;
            return std::nullopt;
        }
        for (auto k = node.Children.begin(); k != child; ++k) at += L_.CountOf(*k);
    }
    return at;
}

// The node of a drawn object, with the nodes above it and its own in `chain`, and the position
// of its own item in `pos`; null when it is not drawn.
TKeptList::TNode* TKeptList::TWork::Find(const TObject& o, std::vector<TNode*>& chain,
                                         std::size_t& pos) {
    const auto it = L_.Nodes_.find(o.Serial());
    if (it == L_.Nodes_.end()) return nullptr;
    const auto at = Locate(o, chain);
    if (!at) return nullptr;
    chain.push_back(&it->second);
    pos = *at;
    return &it->second;
}

// Puts `items` in place of the `count` items at `pos`, damaging what differs: where the same
// controls come in the same order, the items of those marked or drawn otherwise, else all old
// and new items.
void TKeptList::TWork::Splice(std::size_t pos, std::size_t count, const TDisplayList& items,
                              const TItemStates& states, const std::vector<TNode*>& chain) {
    TDisplayList& list = L_.Items_;
    bool pairs = count == items.size();
    for (std::size_t k = 0; pairs && k < count; ++k)
        pairs = list[pos + k].Serial == items[k].Serial;
    if (pairs) {
        for (std::size_t k = 0; k < count; ++k)
            if (Holds(Own_, items[k].Control) || !items[k].SameAs(list[pos + k])) {
                Damage_.Add(list[pos + k].Box);
                Damage_.Add(items[k].Box);
                First_ = std::min(First_, pos + k);
            }
        std::copy(items.begin(), items.end(), list.begin() + static_cast<std::ptrdiff_t>(pos));
        std::copy(states.begin(), states.end(),
                  L_.States_.begin() + static_cast<std::ptrdiff_t>(pos));
        return;
    }
    std::vector<std::uint64_t> kept;
    kept.reserve(items.size());
    for (const TDrawItem& item : items) {
        kept.push_back(item.Serial);
        Damage_.Add(item.Box);
    }
    std::sort(kept.begin(), kept.end());
    for (std::size_t k = pos; k < pos + count; ++k) {
        Damage_.Add(list[k].Box);
        if (!Holds(kept, list[k].Serial)) Source_.Dropped(list[k].Serial);
    }
    First_ = std::min(First_, pos);
    const auto at = static_cast<std::ptrdiff_t>(pos);
    const auto end = static_cast<std::ptrdiff_t>(pos + count);
    list.erase(list.begin() + at, list.begin() + end);
    list.insert(list.begin() + at, items.begin(), items.end());
    L_.States_.erase(L_.States_.begin() + at, L_.States_.begin() + end);
    L_.States_.insert(L_.States_.begin() + at, states.begin(), states.end());
    for (TNode* node : chain) node->Count = node->Count - count + items.size();
}

// The first half of a change of children: the children that left, and those that changed
// places, leave the list with their items. A child added or brought to the front leaves the
// others in their order, and keeping every child that follows the last one kept, in the old
// order, keeps them all; another change of order may cost more damage than it needs, never
// wrong pixels.
void TKeptList::TWork::LeaveChildren(const TObject& parent) {
    std::vector<TNode*> chain;
    std::size_t pos = 0;
    TNode* found = Find(parent, chain, pos);
    if (!found) return;
    TNode& node = *found;
    std::vector<std::uint64_t> now = ChildSerials(parent);
    if (now == node.Children) return;

    const std::vector<std::uint64_t>& old = node.Children;
    std::vector<bool> stays(old.size(), false);
    std::size_t last = 0;
    bool any = false;
    for (const std::uint64_t child : now) {
        const auto j =
            static_cast<std::size_t>(std::find(old.begin(), old.end(), child) - old.begin());
        if (j == old.size() || (any && j < last)) continue;
        stays[j] = true;
        last = j;
        any = true;
    }
    std::vector<std::size_t> at(old.size());
    std::size_t next = pos + (node.HasItem ? 1 : 0);
    for (std::size_t j = 0; j < old.size(); ++j) {
        at[j] = next;
        next += L_.CountOf(old[j]);
    }
    for (std::size_t j = old.size(); j-- > 0;) {
        if (stays[j]) continue;
        if (const std::size_t count = L_.CountOf(old[j])) Splice(at[j], count, {}, {}, chain);
        L_.EraseNodes(old[j]);
    }
    node.Children = std::move(now);
}

// The second half: the children without items in the list come in at their places.
void TKeptList::TWork::EnterChildren(const TObject& parent) {
    std::vector<TNode*> chain;
    std::size_t pos = 0;
    const TNode* node = Find(parent, chain, pos);
    if (!node) return;
    std::size_t at = pos + (node->HasItem ? 1 : 0);
    TDisplayList items;
    TItemStates states;
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const TControl* child = AsControl(parent.Children(i));
        if (!child) continue;
        if (L_.Nodes_.count(child->Serial())) {
            at += L_.CountOf(child->Serial());
            continue;
        }
        items.clear();
        states.clear();
        Build(*child, node->Device, node->Opacity, true, items, states);
        Entered_.push_back(child);
        if (!items.empty()) Splice(at, 0, items, states, chain);
        at += items.size();
    }
}

// Children of one parent built again with everything below them, in the parent's order. They
// are placed in one walk over the parent's children, as each splice moves only the items that
// follow it: many children that all move cost no walk per child.
void TKeptList::TWork::Subtrees(const TObject& parent, std::vector<const TControl*>& controls) {
    std::vector<TNode*> chain;
    std::size_t pos = 0;
    const TNode* node = Find(parent, chain, pos);
    if (!node) return;
    const auto bySerial = [](const TControl* a, const TControl* b) {
        return a->Serial() < b->Serial();
    };
    std::sort(controls.begin(), controls.end(), bySerial);
    std::size_t at = pos + (node->HasItem ? 1 : 0), placed = 0;
    TDisplayList items;
    TItemStates states;
    for (const std::uint64_t child : node->Children) {
        const std::size_t count = L_.CountOf(child);
        const auto it =
            std::partition_point(controls.begin(), controls.end(),
                                 [child](const TControl* c) { return c->Serial() < child; });
        if (it == controls.end() || (*it)->Serial() != child) {
            at += count;
            continue;
        }
        items.clear();
        states.clear();
        Build(**it, node->Device, node->Opacity, false, items, states);
        Splice(at, count, items, states, chain);
        at += items.size();
        ++placed;
    }
    if (placed != controls.size()) Lost_ = true;
}

// The control's own item built again; what lies below it stands.
void TKeptList::TWork::Own(const TControl& c) {
    const auto kind = DrawKindOf(c);
    std::vector<TNode*> chain;
    std::size_t pos = 0;
    TNode* found = kind ? Find(c, chain, pos) : nullptr;
    if (!found) return;
    TNode& node = *found;
    const TTextLayout* text =
        HasText(*kind) ? &Source_.Text(static_cast<const scene::TTextControl&>(c), node.Device)
                       : nullptr;
    TDisplayList items(1);
    TItemStates states(1);
    if (!MakeItem(c, *kind, node.Device, node.Opacity, Frame_, Canvas_, text, items[0],
                  states[0])) {
        items.clear();
        states.clear();
    }
    Built_ += items.size();
    Splice(pos, node.HasItem ? 1 : 0, items, states, chain);
    node.HasItem = !items.empty();
}

bool TKeptList::TWork::Apply(const std::vector<TChangeMark>& marks) {
    for (const TChangeMark& m : marks) {
        if (m.Object == &Form_ && m.What == TChange::Children) continue;
        // The form's own size, or something other than a control: rare enough to be met by
        // building everything anew.
        const TControl* c = AsControl(m.Object);
        if (!c) return false;
        if (HasAny(m.What, OwnChange)) Own_.push_back(c);
        if (HasAny(m.What, ReachesDescendants)) Roots_.push_back(c);
        if (HasAny(m.What, OwnPaint)) Source_.Repainted(c);
    }
    std::sort(Own_.begin(), Own_.end());
    std::sort(Roots_.begin(), Roots_.end());
    // Children first, all that leave before any that come, so that the list holds no two
    // items of one control, and one that moves to another parent is dropped before it is built
    // there; this also below controls built again with all below them, as a child may have
    // gone from there to another parent. Then the controls built again with all below them,
    // and last the controls whose own item alone changed, each unless it was built whole
    // already or lies below a control built again.
    std::vector<const TObject*> parents;
    for (const TChangeMark& m : marks)
        if (HasAny(m.What, TChange::Children)) parents.push_back(m.Object);
    for (const TObject* p : parents) LeaveChildren(*p);
    for (const TObject* p : parents) EnterChildren(*p);
    std::sort(Entered_.begin(), Entered_.end());
    std::vector<std::pair<const TObject*, std::vector<const TControl*>>> subtrees;
    std::unordered_map<const TObject*, std::size_t> byParent;
    for (const TChangeMark& m : marks)
        if (HasAny(m.What, ReachesDescendants) && !Done(*m.Object) && m.Object->Parent()) {
            const auto [it, added] = byParent.try_emplace(m.Object->Parent(), subtrees.size());
            if (added) subtrees.push_back({m.Object->Parent(), {}});
            subtrees[it->second].second.push_back(static_cast<const TControl*>(m.Object));
        }
    for (auto& [parent, controls] : subtrees) Subtrees(*parent, controls);
    for (const TChangeMark& m : marks)
        if (HasAny(m.What, TChange::Paint | TChange::Text) && !HasAny(m.What, ReachesDescendants) &&
            !Done(*m.Object))
            Own(static_cast<const TControl&>(*m.Object));
    return !Lost_;
}

void TKeptList::TWork::Whole(const TMatrix& base) {
    Source_.DroppedAll();
    Built_ = 0;
    L_.Nodes_.clear();
    L_.Items_.clear();
    L_.States_.clear();
    TNode root;
    root.Device = base;
    root.Children = ChildSerials(Form_);
    if (Usable(base))
        for (std::size_t i = 0; i < Form_.ChildrenCount(); ++i)
            if (const TControl* child = AsControl(Form_.Children(i)))
                Build(*child, base, 1.0, false, L_.Items_, L_.States_);
    root.Count = L_.Items_.size();
    L_.Nodes_[Form_.Serial()] = std::move(root);
    Damage_ = TDamage(Frame_);
    Damage_.Add(Frame_);
    First_ = 0;
}

TKeptUpdate TKeptList::Update(TForm& form, const TMatrix& base, const TBoxI& frame,
                              const TBoxI& canvas, TItemSource& source) {
    const bool complete =
        form.MarksTaken() == MarksTaken_ && Form_ == form.Serial() && !Nodes_.empty();
    const std::vector<TChangeMark> marks = form.TakeMarks();
    MarksTaken_ = form.MarksTaken();
    Form_ = form.Serial();
    TWork work(*this, form, frame, canvas, source);
    bool whole = !complete || !work.Apply(marks);
    if (whole) work.Whole(base);
    TKeptUpdate u = work.Result();
    u.Whole = whole;
    return u;
}

std::size_t TKeptList::CountOf(std::uint64_t serial) const {
    const auto it = Nodes_.find(serial);
    return it == Nodes_.end() ? 0 : it->second.Count;
}

void TKeptList::EraseNodes(std::uint64_t serial) {
    const auto it = Nodes_.find(serial);
    if (it == Nodes_.end()) return;
    const std::vector<std::uint64_t> children = std::move(it->second.Children);
    Nodes_.erase(it);
    for (const std::uint64_t child : children) EraseNodes(child);
}

void TKeptList::Clear() {
    Form_ = 0;
    Items_.clear();
    States_.clear();
    Nodes_.clear();
}

}  // namespace render
