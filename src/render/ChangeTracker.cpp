#include "render/ChangeTracker.h"

#include <algorithm>
#include <unordered_map>

#include "render/Damage.h"
#include "render/MarkedControls.h"
#include "scene/Form.h"

using scene::TBoxI;
using scene::TControl;
using scene::TForm;

namespace render {

namespace {

// Positions (into `seq`) of a longest strictly increasing subsequence.
std::vector<bool> LongestIncreasing(const std::vector<std::size_t>& seq) {
    std::vector<std::size_t> tails;  // index into seq of the smallest tail of each length
    std::vector<std::ptrdiff_t> prev(seq.size(), -1);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](std::size_t t, std::size_t v) { return seq[t] < v; });
        if (it != tails.begin()) prev[i] = static_cast<std::ptrdiff_t>(*(it - 1));
        if (it == tails.end()) tails.push_back(i);
        else *it = i;
    }
    std::vector<bool> in(seq.size(), false);
    for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
         i = prev[static_cast<std::size_t>(i)])
        in[static_cast<std::size_t>(i)] = true;
    return in;
}

// The pixels that differ between two frames: the old and new boxes of every control that
// changed, appeared, disappeared or changed places in the painting order.
std::vector<TBoxI> ChangedBoxes(const TDisplayList& before, const TDisplayList& after,
                                const TBoxI& frame) {
    TDamage damage(frame);
    // Frame after frame the same controls come in the same order: then they pair up by place.
    bool samePlaces = before.size() == after.size();
    for (std::size_t i = 0; samePlaces && i < before.size(); ++i)
        samePlaces = before[i].Control == after[i].Control;
    if (samePlaces) {
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!after[i].SameAs(before[i])) {
                damage.Add(before[i].Box);
                damage.Add(after[i].Box);
            }
        return damage.Boxes();
    }

    std::unordered_map<const TControl*, std::size_t> index;
    index.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) index.emplace(before[i].Control, i);

    std::vector<bool> matched(before.size(), false);
    std::vector<std::size_t> oldOrder;  // old positions of the survivors, in new order
    std::vector<std::size_t> survivors; // their new positions
    for (std::size_t j = 0; j < after.size(); ++j) {
        const TDrawItem& now = after[j];
        const auto it = index.find(now.Control);
        if (it == index.end()) {
            damage.Add(now.Box);
            continue;
        }
        const TDrawItem& was = before[it->second];
        matched[it->second] = true;
        oldOrder.push_back(it->second);
        survivors.push_back(j);
        if (!now.SameAs(was)) {
            damage.Add(was.Box);
            damage.Add(now.Box);
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!matched[i]) damage.Add(before[i].Box);

    // Where two controls swapped places in the painting order, one of them must be painted
    // again wherever it lies. Those kept in a longest run of unchanged order need not be.
    if (!std::is_sorted(oldOrder.begin(), oldOrder.end())) {
        const std::vector<bool> kept = LongestIncreasing(oldOrder);
        for (std::size_t k = 0; k < oldOrder.size(); ++k)
            if (!kept[k]) {
                damage.Add(before[oldOrder[k]].Box);
                damage.Add(after[survivors[k]].Box);
            }
    }
    return damage.Boxes();
}

// The same, from the marks. Old and new items are walked together in painting order: an
// unmarked control's item stands unchanged in both lists, so it pairs with itself, and where
// the two lists differ it tells which item came and which went. The items of marked controls
// are still compared, as that costs less than painting one whose item came out the same (one
// below a control moved and moved back within the frame, say). Where the marks cannot pair old
// and new items, every item is compared.
std::vector<TBoxI> MarkedBoxes(const TMarkedControls& marked, const TDisplayList& before,
                               const TDisplayList& after, const TBoxI& frame) {
    if (!marked.Local()) return ChangedBoxes(before, after, frame);
    TDamage damage(frame);
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        const TDrawItem* was = i < before.size() ? &before[i] : nullptr;
        const TDrawItem* now = j < after.size() ? &after[j] : nullptr;
        if (was && now && was->Control == now->Control) {
            if (marked.Holds(now->Control) && !now->SameAs(*was)) {
                damage.Add(was->Box);
                damage.Add(now->Box);
            }
            ++i;
            ++j;
        } else if (now && (!was || !marked.Holds(was->Control))) {
            damage.Add(now->Box);  // came in before the unmarked one it met
            ++j;
        } else if (!now || !marked.Holds(now->Control)) {
            damage.Add(was->Box);  // went, before the unmarked one it met
            ++i;
        } else {
            // One came and one went, both marked (a column leaving the frame as the next one
            // enters): which of them comes first in the painting order, the items do not tell.
            return ChangedBoxes(before, after, frame);
        }
    }
    return damage.Boxes();
}

}  // namespace

void TChangeTracker::TakeMarks(TForm& form) {
    MarksComplete_ = form.MarksTaken() == MarksTaken_;
    Marks_ = form.TakeMarks();
    MarksTaken_ = form.MarksTaken();
}

std::vector<TBoxI> TChangeTracker::Damage(const TDisplayList& items, const TBoxI& frame) const {
    return MarkedBoxes(TMarkedControls(Marks_, MarksComplete_), Items_, items, frame);
}

std::size_t TChangeTracker::LeadingUnchanged(const TDisplayList& items) const {
    std::size_t n = 0;
    while (n < items.size() && n < Items_.size() && items[n].SameAs(Items_[n])) ++n;
    return n;
}

void TChangeTracker::Keep(TDisplayList items) { Items_ = std::move(items); }

void TChangeTracker::Forget() {
    Items_.clear();
    Marks_.clear();
}

}  // namespace render
