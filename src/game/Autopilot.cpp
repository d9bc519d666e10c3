/*
 * Chooses a press from the form's present state alone and keeps nothing between calls. The result
 * button comes first; otherwise the bird's height is weighed against the gap ahead.
 */
#include "game/Autopilot.h"

namespace PlumwickUnit1 {

namespace {

const scene::TControl& Child(const scene::TObject& parent, std::size_t i) {
    return static_cast<const scene::TControl&>(*parent.Children(i));
}

// The middle of the gap the bird is in or flies towards next; the field's middle when no
// column lies ahead.
float NextGapMiddle(const TPlumwickForm& form) {
    const float birdLeft = form.LayoutBird->Position().X();
    float middle = form.LayoutWorld->Height() / 2;
    float nearest = 1e30f;
    const std::size_t count = form.LayoutWorld->ChildrenCount();
    for (std::size_t i = 0; i < count; ++i) {
        const scene::TLayout* column = form.Column(form.LayoutWorld->Children(i));
        if (!column) continue;
        const float x = column->Position().X();
        // A column counts until its right edge has passed the bird's left edge, so the gap being
        // flown through still holds.
        if (x + column->Width() < birdLeft || x >= nearest) continue;
        nearest = x;
        const float top = Child(*column, 0).Height();
        // The bottom pipe is measured from the column's foot: a column 600 high with pipes of 100
        // and 200 has its gap from 100 to 400, the middle at 250.
        const float bottom = column->Height() - Child(*column, 1).Height();
        middle = (top + bottom) / 2;
    }
    return middle;
}

}  // namespace

scene::TPointF AutopilotTapPoint(const TPlumwickForm& form) {
    return {form.LayoutWorld->Width() / 8, form.LayoutWorld->Height() / 2};
}

std::optional<scene::TPointF> AutopilotPress(const TPlumwickForm& form) {
    if (form.StartButton1->Visible()) {
        const scene::TRectF r = form.StartButton1->AbsoluteRect();
        return scene::TPointF{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Y grows downwards. Hit testing is off after a collision, so a falling bird gets no taps.
    if (form.LayoutWorld->HitTest() && !form.FloatAnimationFliegen->Running() &&
        form.LayoutBird->Position().Y() + form.LayoutBird->Height() / 2 > NextGapMiddle(form) + 50)
        return AutopilotTapPoint(form);
    return std::nullopt;
}

}  // namespace PlumwickUnit1
