#include "render/KeptList.h"

#include <algorithm>
#include <limits>
#include <type_traits>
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

// A control drawn with its children (or the form, the root), as it stood at the last update.
struct TKeptList::TNode {
    // One control among the children, in their order; its node is null while it is not drawn.
    struct TChild {
        std::uint64_t Serial = 0;
        std::unique_ptr<TNode> Node;
    };

    std::uint64_t Serial = 0;
    TNode* Parent = nullptr;
    // Where it stands among its parent's children.
    std::size_t Slot = 0;
    TMatrix Device;
    double Opacity = 1;
    bool HasItem = false;
    TDrawItem Item;
    TItemState State;
    // The place of the item in the list; good for a node made before the current update.
    std::size_t At = 0;
    // The update that made the node.
    std::uint64_t Made = 0;
    // Whether its items came or changed in the current update: the walk notes where.
    bool Moved = false;
    std::vector<TChild> Children;
};

namespace {

constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

template <class T>
bool Holds(const std::vector<T>& sorted, const std::type_identity_t<T>& v) {
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// The kinds of change after which what was painted of the control itself is stale.
constexpr TChange OwnPaint = TChange::Paint | TChange::Text | TChange::Geometry;
// Every kind of change to the control itself, as against its children.
constexpr TChange OwnChange = OwnPaint | TChange::Opacity | TChange::Visibility;

// Whether the object's control children have these serials, in this order.
template <class Child>
bool SameChildren(const TObject& o, const std::vector<Child>& children) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < o.ChildrenCount(); ++i)
        if (const TControl* child = AsControl(o.Children(i)))
            if (k >= children.size() || children[k++].Serial != child->Serial()) return false;
    return k == children.size();
}

}  // namespace

// One update: the marks worked off in order, the damage gathered on the way.
class TKeptList::TWork {
public:
    TWork(TKeptList& list, const TForm& form, const TBoxI& frame, const TBoxI& canvas,
          TItemSource& source)
        : L_(list),
          Form_(form),
          Frame_(frame),
          Canvas_(canvas),
          Source_(source),
          Damage_(frame),
          Text_([this](const scene::TTextControl& c, const TMatrix& device) -> const TTextLayout& {
              AskedText_ = true;
              return Source_.Text(c, device);
          }) {}

    // Brings the list up to the form from `marks`; false where they cannot tell where the
    // changed controls stand, and the whole list must be built anew.
    bool Apply(const std::vector<TChangeMark>& marks);
    // Builds the whole list anew.
    void Whole(const TMatrix& base);
    // Writes the list again from the tree where items came, went or changed places.
    void Finish() {
        if (!Relist_) return;
        L_.Items_.clear();
        L_.States_.clear();
        Walk(*L_.Root_);
    }

    TKeptUpdate Result() {
        TKeptUpdate u;
        u.Damage = Damage_.Boxes();
        u.Unchanged = std::min(First_, L_.Items_.size());
        u.Built = Built_;
        return u;
    }

private:
    // An item of the list as it stood before a change: where it stood, or None for an item
    // that came in the current update.
    struct TOld {
        TDrawItem Item;
        std::size_t At = None;
    };

    bool Fill(TNode& node, const TControl& c, const TMatrix& m, double opacity, bool fresh);
    std::unique_ptr<TNode> Make(const TControl& c, TNode& parent, std::size_t slot, bool fresh);
    void Walk(TNode& node);
    void Gather(TNode& node, std::vector<TOld>* old, std::vector<TNode*>* now);
    void Erase(TNode& node);
    void Leave(TNode& node);
    TNode* Find(const TObject& o);
    void LeaveChildren(const TObject& parent);
    void EnterChildren(const TObject& parent);
    void Subtree(const TControl& c);
    void Own(const TControl& c);
    void Note(std::size_t at) {
        if (at != None) First_ = std::min(First_, at);
    }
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
    // Asks the source, and notes that it did.
    const TTextSource Text_;
    bool AskedText_ = false;
    // The first position at which the list changed.
    std::size_t First_ = None;
    // Sorted: the controls marked with a change of their own, and those of them whose change
    // reaches everything below them.
    std::vector<const TObject*> Own_, Roots_;
    // Sorted: the children that came into the list with all below them.
    std::vector<const TObject*> Entered_;
    // Items built.
    std::size_t Built_ = 0;
    // Whether the marks named a control at a place the kept list does not know.
    bool Lost_ = false;
    // Whether items came, went or changed places.
    bool Relist_ = false;
    std::vector<TOld> Old_;
    std::vector<TNode*> Now_;
};

// Brings the node of the control and everything below it up to the control, drawn as a child
// of a parent drawn through `m` at `opacity`; false when it is not drawn, and the node is to go.
// `fresh`: the control had no item in the list.
bool TKeptList::TWork::Fill(TNode& node, const TControl& c, const TMatrix& m, double opacity,
                            bool fresh) {
    TMatrix device;
    double op = 0;
    if (!Reaches(c, m, opacity, device, op)) return false;
    // Whatever is kept for the control stood for an item that left the list.
    if (fresh) Source_.Dropped(c.Serial());
    node.Device = device;
    node.Opacity = op;
    AskedText_ = false;
    node.HasItem = BuildItem(c, device, op, Frame_, Canvas_, Text_, node.Item, node.State);
    if (node.HasItem)
        ++Built_;
    else if (AskedText_)
        Source_.Dropped(c.Serial());

    if (!SameChildren(c, node.Children)) {
        std::vector<TNode::TChild> now;
        now.reserve(c.ChildrenCount());
        for (std::size_t i = 0; i < c.ChildrenCount(); ++i)
            if (const TControl* child = AsControl(c.Children(i))) {
                TNode::TChild entry{child->Serial(), nullptr};
                for (TNode::TChild& was : node.Children)
                    if (was.Serial == entry.Serial) entry.Node = std::move(was.Node);
                now.push_back(std::move(entry));
            }
        for (TNode::TChild& was : node.Children)
            if (was.Node) Erase(*was.Node);
        node.Children = std::move(now);
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < c.ChildrenCount(); ++i) {
        const TControl* child = AsControl(c.Children(i));
        if (!child) continue;
        TNode::TChild& entry = node.Children[k];
        if (entry.Node) {
            entry.Node->Slot = k;
            if (!Fill(*entry.Node, *child, node.Device, node.Opacity, fresh)) {
                Erase(*entry.Node);
                entry.Node.reset();
            }
        } else {
            entry.Node = Make(*child, node, k, fresh);
        }
        ++k;
    }
    return true;
}

// A node for a control that had none, as the child at `slot` of `parent`; null when the
// control is not drawn.
std::unique_ptr<TKeptList::TNode> TKeptList::TWork::Make(const TControl& c, TNode& parent,
                                                         std::size_t slot, bool fresh) {
    auto node = std::make_unique<TNode>();
    node->Serial = c.Serial();
    node->Parent = &parent;
    node->Slot = slot;
    node->Made = L_.Updates_;
    if (!Fill(*node, c, parent.Device, parent.Opacity, fresh)) {
        Erase(*node);
        return nullptr;
    }
    L_.Nodes_[node->Serial] = node.get();
    return node;
}

void TKeptList::TWork::Walk(TNode& node) {
    if (node.Moved) {
        Note(L_.Items_.size());
        node.Moved = false;
    }
    if (node.HasItem) {
        node.At = L_.Items_.size();
        L_.Items_.push_back(node.Item);
        L_.States_.push_back(node.State);
    }
    for (TNode::TChild& child : node.Children)
        if (child.Node) Walk(*child.Node);
}

// The items of the node and all below it, in their order: as they stand in the list to `old`,
// their nodes to `now`.
void TKeptList::TWork::Gather(TNode& node, std::vector<TOld>* old, std::vector<TNode*>* now) {
    if (node.HasItem) {
        if (old) old->push_back({node.Item, node.Made == L_.Updates_ ? None : node.At});
        if (now) now->push_back(&node);
    }
    for (TNode::TChild& child : node.Children)
        if (child.Node) Gather(*child.Node, old, now);
}

// Forgets the nodes of the node's subtree; their items are already out of the tree.
void TKeptList::TWork::Erase(TNode& node) {
    const auto it = L_.Nodes_.find(node.Serial);
    if (it != L_.Nodes_.end() && it->second == &node) L_.Nodes_.erase(it);
    for (TNode::TChild& child : node.Children)
        if (child.Node) Erase(*child.Node);
}

// The node's items leave the list, damaged, and what is kept for them goes.
void TKeptList::TWork::Leave(TNode& node) {
    Old_.clear();
    Gather(node, &Old_, nullptr);
    for (const TOld& o : Old_) {
        Damage_.Add(o.Item.Box);
        Source_.Dropped(o.Item.Serial);
        Note(o.At);
    }
    if (!Old_.empty()) Relist_ = true;
    Erase(node);
}

// The node of a drawn object; null when it is not drawn, or when the tree does not know it
// where it stands (and the marks cannot be followed).
TKeptList::TNode* TKeptList::TWork::Find(const TObject& o) {
    const auto it = L_.Nodes_.find(o.Serial());
    if (it == L_.Nodes_.end()) return nullptr;
    const TObject* p = &o;
    for (const TNode* n = it->second; n->Parent; n = n->Parent) {
        p = p->Parent();
        if (!p || p->Serial() != n->Parent->Serial) {
            Lost_ = true;
            return nullptr;
        }
    }
    if (p != &Form_) {
        Lost_ = true;
        return nullptr;
    }
    return it->second;
}

// The first half of a change of children: the children that left, and those that changed
// places, leave the list with their items. A child added or brought to the front leaves the
// others in their order, and keeping every child that follows the last one kept, in the old
// order, keeps them all; another change of order may cost more damage than it needs, never
// wrong pixels.
void TKeptList::TWork::LeaveChildren(const TObject& parent) {
    TNode* node = Find(parent);
    if (!node || SameChildren(parent, node->Children)) return;
    std::vector<TNode::TChild>& old = node->Children;
    std::vector<TNode::TChild> now;
    now.reserve(parent.ChildrenCount());
    std::size_t last = 0;
    bool any = false;
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const TControl* child = AsControl(parent.Children(i));
        if (!child) continue;
        TNode::TChild entry{child->Serial(), nullptr};
        std::size_t j = 0;
        while (j < old.size() && old[j].Serial != entry.Serial) ++j;
        if (j < old.size() && !(any && j < last)) {
            entry.Node = std::move(old[j].Node);
            last = j;
            any = true;
        }
        now.push_back(std::move(entry));
    }
    for (std::size_t j = old.size(); j-- > 0;)
        if (old[j].Node) Leave(*old[j].Node);
    old = std::move(now);
    for (std::size_t k = 0; k < old.size(); ++k)
        if (old[k].Node) old[k].Node->Slot = k;
}

// The second half: the children without nodes come in at their places.
void TKeptList::TWork::EnterChildren(const TObject& parent) {
    TNode* node = Find(parent);
    if (!node) return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const TControl* child = AsControl(parent.Children(i));
        if (!child) continue;
        TNode::TChild& entry = node->Children[k];
        if (!entry.Node && !L_.Nodes_.count(child->Serial())) {
            entry.Node = Make(*child, *node, k, true);
            Entered_.push_back(child);
            if (entry.Node) {
                Now_.clear();
                Gather(*entry.Node, nullptr, &Now_);
                for (const TNode* n : Now_) Damage_.Add(n->Item.Box);
                if (!Now_.empty()) {
                    entry.Node->Moved = true;
                    Relist_ = true;
                }
            }
        }
        ++k;
    }
}

// The control built again with everything below it, in place. Where the same controls have
// items in the same order, the items of those marked or drawn otherwise are damaged, else all
// old and new items.
void TKeptList::TWork::Subtree(const TControl& c) {
    TNode* parent = Find(*c.Parent());
    if (!parent) return;
    TNode* node = nullptr;
    if (L_.Nodes_.count(c.Serial())) {
        node = Find(c);
        if (!node) return;
    }
    TNode::TChild* entry = node ? &parent->Children[node->Slot] : nullptr;
    if (!entry)
        for (TNode::TChild& e : parent->Children)
            if (e.Serial == c.Serial()) entry = &e;
    if (!entry || entry->Serial != c.Serial()) {
        Lost_ = true;
        return;
    }
    Old_.clear();
    Now_.clear();
    if (node) {
        Gather(*node, &Old_, nullptr);
        if (!Fill(*node, c, parent->Device, parent->Opacity, false)) {
            Erase(*node);
            entry->Node.reset();
            node = nullptr;
        }
    } else {
        entry->Node =
            Make(c, *parent, static_cast<std::size_t>(entry - parent->Children.data()), false);
        node = entry->Node.get();
    }
    if (node) Gather(*node, nullptr, &Now_);

    bool pairs = Old_.size() == Now_.size();
    for (std::size_t k = 0; pairs && k < Old_.size(); ++k)
        pairs = Old_[k].Item.Serial == Now_[k]->Serial && Old_[k].At != None;
    if (pairs) {
        for (std::size_t k = 0; k < Old_.size(); ++k) {
            const TDrawItem& now = Now_[k]->Item;
            if (Holds(Own_, now.Control) || !now.SameAs(Old_[k].Item)) {
                Damage_.Add(Old_[k].Item.Box);
                Damage_.Add(now.Box);
                Note(Old_[k].At);
            }
            if (!Relist_) {
                L_.Items_[Old_[k].At] = now;
                L_.States_[Old_[k].At] = Now_[k]->State;
            }
        }
        return;
    }
    std::vector<std::uint64_t> kept;
    kept.reserve(Now_.size());
    for (const TNode* n : Now_) {
        kept.push_back(n->Serial);
        Damage_.Add(n->Item.Box);
    }
    std::sort(kept.begin(), kept.end());
    for (const TOld& o : Old_) {
        Damage_.Add(o.Item.Box);
        if (!Holds(kept, o.Item.Serial)) Source_.Dropped(o.Item.Serial);
        Note(o.At);
    }
    if (node) node->Moved = true;
    Relist_ = true;
}

// The control's own item built again; what lies below it stands.
void TKeptList::TWork::Own(const TControl& c) {
    TNode* found = DrawKindOf(c) ? Find(c) : nullptr;
    if (!found) return;
    TNode& node = *found;
    const bool had = node.HasItem;
    const TDrawItem old = node.Item;
    const std::size_t at = node.Made == L_.Updates_ ? None : node.At;
    AskedText_ = false;
    node.HasItem =
        BuildItem(c, node.Device, node.Opacity, Frame_, Canvas_, Text_, node.Item, node.State);
    if (node.HasItem) {
        ++Built_;
        Damage_.Add(node.Item.Box);
    }
    if (had) {
        Damage_.Add(old.Box);
        Note(at);
    }
    if (had && node.HasItem && at != None) {
        if (!Relist_) {
            L_.Items_[at] = node.Item;
            L_.States_[at] = node.State;
        }
        return;
    }
    if ((had || AskedText_) && !node.HasItem) Source_.Dropped(c.Serial());
    if (node.HasItem) node.Moved = true;
    if (had || node.HasItem) Relist_ = true;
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
    // Children first, all that leave before any that come, so that one that moves to another
    // parent is dropped before it is built there. Then the controls built again with all
    // below them, and last those whose own item alone changed, each unless it was built whole
    // already.
    std::vector<const TObject*> parents;
    for (const TChangeMark& m : marks)
        if (HasAny(m.What, TChange::Children)) parents.push_back(m.Object);
    for (const TObject* p : parents) LeaveChildren(*p);
    for (const TObject* p : parents) EnterChildren(*p);
    std::sort(Entered_.begin(), Entered_.end());
    for (const TChangeMark& m : marks)
        if (HasAny(m.What, ReachesDescendants) && !Done(*m.Object) && m.Object->Parent())
            Subtree(static_cast<const TControl&>(*m.Object));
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
    L_.Root_ = std::make_unique<TNode>();
    TNode& root = *L_.Root_;
    root.Serial = Form_.Serial();
    root.Device = base;
    L_.Nodes_[root.Serial] = &root;
    for (std::size_t i = 0; i < Form_.ChildrenCount(); ++i)
        if (const TControl* child = AsControl(Form_.Children(i)))
            root.Children.push_back({child->Serial(), nullptr});
    if (Usable(base)) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < Form_.ChildrenCount(); ++i)
            if (const TControl* child = AsControl(Form_.Children(i))) {
                root.Children[k].Node = Make(*child, root, k, false);
                ++k;
            }
    }
    Relist_ = true;
    Damage_ = TDamage(Frame_);
    Damage_.Add(Frame_);
    First_ = 0;
}

TKeptList::TKeptList() = default;
TKeptList::~TKeptList() = default;

TKeptUpdate TKeptList::Update(TForm& form, const TMatrix& base, const TBoxI& frame,
                              const TBoxI& canvas, TItemSource& source) {
    const bool complete = Form_ == form.Serial() && Root_;
    const std::vector<TChangeMark> marks = form.TakeMarks();
    Form_ = form.Serial();
    ++Updates_;
    TWork work(*this, form, frame, canvas, source);
    const bool whole = !complete || !work.Apply(marks);
    if (whole) work.Whole(base);
    work.Finish();
    TKeptUpdate u = work.Result();
    u.Whole = whole;
    return u;
}

void TKeptList::Clear() {
    Form_ = 0;
    Items_.clear();
    States_.clear();
    Nodes_.clear();
    Root_.reset();
}

}  // namespace render
