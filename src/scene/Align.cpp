/*
 * Lays out a parent's aligned children in a rectangle, in passes whose order decides who gets the
 * space. Top, bottom, left and right strips each cut a cell, margins included, off what remains,
 * so the first two span the full width and the side strips only the height between them. The other
 * kinds are then placed in the remainder without using it up. Present positions and sizes are
 * input as well as result: they order the strips and give their thickness.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/Control.h"

namespace scene {

namespace {

// Places `c` in `cell` less its margins.
void PlaceInCell(TControl& c, double left, double top, double width, double height) {
    const TRectF m = c.Margins().Rect();
    // A cell 100 wide with margins of 10 left and 5 right gives a control 85 wide, 10 in from the
    // cell's edge.
    c.Position().SetPoint({static_cast<float>(left + m.Left), static_cast<float>(top + m.Top)});
    c.SetSize(static_cast<float>(width - m.Left - m.Right),
              static_cast<float>(height - m.Top - m.Bottom));
}

// Direct children only, in child order; those that are not controls are skipped. The pointers do
// not own.
std::vector<TControl*> AlignedAs(TObject& parent, TAlignLayout kind) {
    std::vector<TControl*> out;
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(parent.Children(i)); c && c->Align() == kind)
            out.push_back(c);
    return out;
}

}  // namespace

void AlignChildren(TObject& parent, TRectF area) {
    double l = area.Left, t = area.Top, r = area.Right, b = area.Bottom;

    // Top and bottom strips are stacked in order of the children's present vertical position,
    // the topmost first at the top and the lowest first at the bottom.
    auto tops = AlignedAs(parent, TAlignLayout::Top);
    // Stable, so strips at equal positions keep their child order.
    std::stable_sort(tops.begin(), tops.end(), [](TControl* a, TControl* c) {
        return a->Position().Y() < c->Position().Y();
    });
    for (TControl* c : tops) {
        const TRectF m = c->Margins().Rect();
        // A height of 40 with margins of 5 cuts off 50; PlaceInCell takes the margins away again,
        // so the control stays 40 high.
        const double h = static_cast<double>(c->Height()) + m.Top + m.Bottom;
        PlaceInCell(*c, l, t, r - l, h);
        t += h;
    }
    auto bottoms = AlignedAs(parent, TAlignLayout::Bottom);
    std::stable_sort(bottoms.begin(), bottoms.end(), [](TControl* a, TControl* c) {
        return a->Position().Y() > c->Position().Y();
    });
    for (TControl* c : bottoms) {
        const TRectF m = c->Margins().Rect();
        const double h = static_cast<double>(c->Height()) + m.Top + m.Bottom;
        // The cell hangs from the lower edge, so its top is b - h, which then becomes the edge for
        // the next strip.
        PlaceInCell(*c, l, b - h, r - l, h);
        b -= h;
    }
    auto lefts = AlignedAs(parent, TAlignLayout::Left);
    std::stable_sort(lefts.begin(), lefts.end(), [](TControl* a, TControl* c) {
        return a->Position().X() < c->Position().X();
    });
    for (TControl* c : lefts) {
        const TRectF m = c->Margins().Rect();
        const double w = static_cast<double>(c->Width()) + m.Left + m.Right;
        PlaceInCell(*c, l, t, w, b - t);
        l += w;
    }
    auto rights = AlignedAs(parent, TAlignLayout::Right);
    std::stable_sort(rights.begin(), rights.end(), [](TControl* a, TControl* c) {
        return a->Position().X() > c->Position().X();
    });
    for (TControl* c : rights) {
        const TRectF m = c->Margins().Rect();
        const double w = static_cast<double>(c->Width()) + m.Left + m.Right;
        PlaceInCell(*c, r - w, t, w, b - t);
        r -= w;
    }
    // Several such children all get the same rectangle.
    for (TControl* c : AlignedAs(parent, TAlignLayout::Client)) PlaceInCell(*c, l, t, r - l, b - t);
    for (TControl* c : AlignedAs(parent, TAlignLayout::Vertical)) {
        const TRectF m = c->Margins().Rect();
        // The margin comes off first because PlaceInCell adds it back; otherwise the control would
        // move right at each layout.
        const double x = static_cast<double>(c->Position().X()) - m.Left;
        PlaceInCell(*c, x, t, static_cast<double>(c->Width()) + m.Left + m.Right, b - t);
    }
    for (TControl* c : AlignedAs(parent, TAlignLayout::Horizontal)) {
        const TRectF m = c->Margins().Rect();
        const double y = static_cast<double>(c->Position().Y()) - m.Top;
        PlaceInCell(*c, l, y, r - l, static_cast<double>(c->Height()) + m.Top + m.Bottom);
    }
    for (TControl* c : AlignedAs(parent, TAlignLayout::Center)) {
        const TRectF m = c->Margins().Rect();
        const double w = c->Width(), h = c->Height();
        // The offset is cut to a whole number: 101 wide in 400 without margins gives 149, not
        // 149.5.
        const double x = l + std::trunc((r - l - w - m.Left - m.Right) / 2);
        const double y = t + std::trunc((b - t - h - m.Top - m.Bottom) / 2);
        PlaceInCell(*c, x, y, w + m.Left + m.Right, h + m.Top + m.Bottom);
    }
}

}  // namespace scene
