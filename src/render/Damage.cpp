/*
 * Keeps boxes free of overlap by cutting a new one around those already held, and takes covers
 * away from a box by the same cutting. Both jobs read one list of pieces and write another, as
 * what one cut leaves is the input of the next.
 */
#include "render/Damage.h"

#include <algorithm>

using scene::TBoxI;

namespace render {

namespace {

TBoxI Bounds(const TBoxI& a, const TBoxI& b) {
    return {std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}

// Appends what of `p` lies outside `e` to `out`: the parts above and below it, then beside it.
void CutAway(const TBoxI& p, const TBoxI& e, std::vector<TBoxI>& out) {
    const TBoxI i = p.Intersect(e);
    if (i.Empty()) {
        out.push_back(p);
        return;
    }
    // The side parts take only the rows of i, so that no pixel lands in two pieces.
    if (p.Y0 < i.Y0) out.push_back({p.X0, p.Y0, p.X1, i.Y0});
    if (i.Y1 < p.Y1) out.push_back({p.X0, i.Y1, p.X1, p.Y1});
    if (p.X0 < i.X0) out.push_back({p.X0, i.Y0, i.X0, i.Y1});
    if (i.X1 < p.X1) out.push_back({i.X1, i.Y0, p.X1, i.Y1});
}

}  // namespace

void TDamage::Add(TBoxI b) {
    b = b.Intersect(Frame_);
    if (b.Empty()) return;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < Boxes_.size(); ++i) {
            const TBoxI& e = Boxes_[i];
            const std::int64_t overlap = Area(b.Intersect(e));
            if (!overlap) continue;
            const TBoxI bounds = Bounds(b, e);
            // Bounds may be at most 1.25 times the pixels the two cover. Two 10 × 10 boxes shifted
            // sideways by 1 give 110 × 4 against 110 × 5 and merge; shifted by 5 both ways, 225 ×
            // 4 exceeds 175 × 5.
            if (Area(bounds) * 4 > (Area(b) + Area(e) - overlap) * 5) continue;
            b = bounds;
            Boxes_.erase(Boxes_.begin() + static_cast<std::ptrdiff_t>(i));
            // The grown box may overlap boxes already passed, so the scan starts over; each merge
            // removes a box, so this ends.
            merged = true;
            break;
        }
    }
    // Cut around every box it overlaps; the pieces all lie inside it, so one that misses it
    // cuts nothing.
    Pieces_.assign(1, b);
    for (const TBoxI& e : Boxes_) {
        if (b.Intersect(e).Empty()) continue;
        Next_.clear();
        for (const TBoxI& p : Pieces_) CutAway(p, e, Next_);
        Pieces_.swap(Next_);
    }
    Boxes_.insert(Boxes_.end(), Pieces_.begin(), Pieces_.end());
}

void Uncovered(const TBoxI& box, const std::vector<TBoxI>& covers, std::vector<TBoxI>& out,
               std::vector<TBoxI>& scratch) {
    const std::size_t start = out.size();
    out.push_back(box);
    for (const TBoxI& c : covers) {
        scratch.clear();
        for (std::size_t k = start; k < out.size(); ++k) CutAway(out[k], c, scratch);
        // Entries before start were there on entry and stay.
        out.resize(start);
        out.insert(out.end(), scratch.begin(), scratch.end());
        if (out.size() == start) return;
    }
}

}  // namespace render
