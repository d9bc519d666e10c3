/*
 * Redraws an area of a frame in two passes: from the top item down to find which boxes of each
 * item stay visible, then from the background up to paint just those. Cached images are written
 * straight into the surface's pixels, while the rest goes through a Cairo context made on demand.
 * LayersOf answers a different need: it lists the images an area is made of without painting, or
 * gives up if images alone cannot make it.
 */
#include "render/Compositor.h"

#include "render/Damage.h"
#include "render/ItemPainter.h"

using scene::TBoxI;

namespace render {

namespace {

// Composites an image (or sprite) placed with its top left corner at (x, y) through the boxes
// [first, last) it covers, straight into the pixels of `target`.
template <class TImage>
void CompositeImage(cairo_surface_t* target, const TImage& image, int x, int y, const TBoxI* first,
                    const TBoxI* last) {
    // Drawing that Cairo still holds back must reach the pixels before they are written by hand,
    // and Cairo must be told of each box changed, as both kinds of painting can alternate on one
    // surface.
    cairo_surface_flush(target);
    for (; first != last; ++first) {
        image.CompositeOver(target, x, y, *first);
        cairo_surface_mark_dirty_rectangle(target, first->X0, first->Y0, first->Width(),
                                           first->Height());
    }
}

// Whether an item paints some of itself straight onto the frame.
bool PaintsDirect(const TDrawItem& item, const TItemState& state, bool textSprites) {
    return (!state.Sprite && item.Kind != TDrawKind::Label) || (item.Text && !textSprites);
}

}  // namespace

TFrameContext::~TFrameContext() {
    if (Cr_) cairo_destroy(Cr_);
}

cairo_t* TFrameContext::Get() {
    if (!Cr_) Cr_ = cairo_create(Target_);
    return Cr_;
}

void TCompositor::FindVisibleParts(const TComposition& c, const TBoxI& area) {
    const TDisplayList& items = *c.Items;
    Parts_.clear();
    Covers_.clear();
    Visible_.assign(items.size(), {0, 0});
    for (std::size_t i = items.size(); i-- > c.First;) {
        const TDrawItem& item = items[i];
        const TBoxI inside = item.Box.Intersect(area);
        if (inside.Empty()) continue;
        const std::size_t start = Parts_.size();
        // An item is cut by the covers above it before its own opaque box joins them, so it does
        // not hide itself. With an opaque top item over the left half of the area, an item below
        // that fills the area keeps the right half.
        Uncovered(inside, Covers_, Parts_, Scratch_);
        Visible_[i] = {start, Parts_.size()};
        if (!item.Opaque.Empty()) {
            const TBoxI opaque = item.Opaque.Intersect(area);
            if (!opaque.Empty()) Covers_.push_back(opaque);
        }
    }
    BackgroundParts_ = Parts_.size();
    Uncovered(area, Covers_, Parts_, Scratch_);
}

void TCompositor::Compose(TFrameContext& frame, const TComposition& c, const TBoxI& area,
                          std::vector<bool>* painted) {
    FindVisibleParts(c, area);
    cairo_surface_t* target = frame.Target();
    // These pointers into Parts_ hold only until the next FindVisibleParts, so the Sprite and Text
    // callbacks must not compose through this same compositor.
    const TBoxI* uncovered = Parts_.data() + BackgroundParts_;
    const TBoxI* uncoveredEnd = Parts_.data() + Parts_.size();
    if (c.Background)
        CompositeImage(target, *c.Background, 0, 0, uncovered, uncoveredEnd);
    else if (uncovered != uncoveredEnd)
        PaintBackground(frame.Get(), uncovered, uncoveredEnd);

    const TDisplayList& items = *c.Items;
    const bool textSprites = static_cast<bool>(c.Text);
    for (std::size_t i = c.First; i < items.size(); ++i) {
        const auto [from, to] = Visible_[i];
        if (from == to) continue;
        const TBoxI* part = Parts_.data() + from;
        const TBoxI* partEnd = Parts_.data() + to;
        const TDrawItem& item = items[i];
        const TItemState& state = (*c.States)[i];
        if (painted) (*painted)[i] = true;
        if (state.Sprite)
            CompositeImage(target, c.Sprite(item, state), state.SpriteBox.X0, state.SpriteBox.Y0,
                           part, partEnd);
        if (PaintsDirect(item, state, textSprites))
            for (const TBoxI* b = part; b != partEnd; ++b) {
                cairo_t* cr = frame.Get();
                // A new clip can only narrow the one in force, so without save and restore the
                // second box would be cut by the first.
                cairo_save(cr);
                cairo_rectangle(cr, b->X0, b->Y0, b->Width(), b->Height());
                cairo_clip(cr);
                PaintDirect(cr, item, !state.Sprite, !textSprites);
                cairo_restore(cr);
            }
        if (item.Text && textSprites)
            CompositeImage(target, c.Text(item, state), state.TextBox.X0, state.TextBox.Y0, part,
                           partEnd);
    }
}

bool LayersOf(const TBoxI& area, const TComposition& c, std::vector<TPlacedImage>& layers,
              std::vector<std::size_t>& items) {
    if (!c.Background || !c.Text) return false;
    const TDisplayList& list = *c.Items;
    // `items` may arrive with entries of earlier calls, so giving up cuts it back to this length.
    // `layers` needs no such step: it is filled only after the whole list has passed.
    const std::size_t known = items.size();
    for (std::size_t i = c.First; i < list.size(); ++i) {
        const TDrawItem& item = list[i];
        const TItemState& state = (*c.States)[i];
        if (item.Box.Intersect(area).Empty()) continue;
        if ((!state.Sprite && item.Kind != TDrawKind::Label) || state.Covered) {
            items.resize(known);
            return false;
        }
        items.push_back(i);
    }
    layers.push_back({c.Background, 0, 0});
    for (std::size_t k = known; k < items.size(); ++k) {
        const TDrawItem& item = list[items[k]];
        const TItemState& state = (*c.States)[items[k]];
        if (state.Sprite)
            layers.push_back(
                {c.Sprite(item, state).Image(), state.SpriteBox.X0, state.SpriteBox.Y0});
        if (item.Text) layers.push_back({&c.Text(item, state), state.TextBox.X0, state.TextBox.Y0});
    }
    return true;
}

}  // namespace render
