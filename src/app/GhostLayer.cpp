/*
 * Turns a moving piece into the boxes a frame must repaint, and draws it there. Set and SetView
 * raise a flag through Moved; TakeDamage clears it and records the piece's new place, which the
 * next damage starts from. TLayerPair passes both calls to two layers in turn.
 */
#include "app/GhostLayer.h"

#include <algorithm>

namespace app {

void TGhostLayer::Set(const ghost::TGhost* ghost) {
    if (ghost == Ghost_) return;
    Ghost_ = ghost;
    // Called after the assignment: with the ghost now null, a piece still on the frame counts as a
    // change and gets erased.
    Moved();
}

void TGhostLayer::SetView(double scale, const scene::TBoxI& area) {
    if (scale == Scale_ && area == Area_) return;
    Scale_ = scale;
    Area_ = area;
    Moved();
}

std::vector<scene::TBoxI> TGhostLayer::TakeDamage(const scene::TBoxI& frame) {
    if (!Changed_) return {};
    Changed_ = false;
    scene::TBoxI now;
    if (Ghost_) {
        const scene::TBoxI box = Ghost_->Box(Scale_);
        now =
            scene::TBoxI{box.X0 - Area_.X0, box.Y0 - Area_.Y0, box.X1 - Area_.X0, box.Y1 - Area_.Y0}
                .Intersect(frame);
    }
    std::vector<scene::TBoxI> damage;
    const scene::TBoxI before = Drawn_.Intersect(frame);
    // Overlapping places become one bounding box: X 0 to 20 and 10 to 30 give 0 to 30.
    if (!before.Empty() && !now.Empty() && !before.Intersect(now).Empty()) {
        damage.push_back({std::min(before.X0, now.X0), std::min(before.Y0, now.Y0),
                          std::max(before.X1, now.X1), std::max(before.Y1, now.Y1)});
    } else {
        if (!before.Empty()) damage.push_back(before);
        if (!now.Empty()) damage.push_back(now);
    }
    Drawn_ = now;
    return damage;
}

void TGhostLayer::Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) {
    if (!Ghost_ || boxes.empty()) return;
    cairo_surface_flush(target);
    cairo_t* cr = cairo_create(target);
    // One path holds every box, so the translucent piece blends once even where boxes overlap.
    for (const scene::TBoxI& box : boxes)
        cairo_rectangle(cr, box.X0, box.Y0, box.Width(), box.Height());
    cairo_clip(cr);
    cairo_translate(cr, -Area_.X0, -Area_.Y0);
    Ghost_->Paint(cr, Scale_);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

std::vector<scene::TBoxI> TLayerPair::TakeDamage(const scene::TBoxI& frame) {
    std::vector<scene::TBoxI> damage = Below_.TakeDamage(frame);
    const std::vector<scene::TBoxI> above = Above_.TakeDamage(frame);
    damage.insert(damage.end(), above.begin(), above.end());
    return damage;
}

void TLayerPair::Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) {
    Below_.Paint(target, boxes);
    Above_.Paint(target, boxes);
}

}  // namespace app
