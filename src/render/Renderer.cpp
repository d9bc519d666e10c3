#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "render/Damage.h"
#include "scene/Form.h"

using scene::TBoxI;
using scene::TForm;
using scene::TMatrix;
using scene::TTextControl;

namespace render {

namespace {

TBoxI FrameBox(const TBoxI& size) { return {0, 0, size.Width(), size.Height()}; }

}  // namespace

TRenderer::TRenderer() = default;
TRenderer::~TRenderer() = default;

void TRenderer::SetScale(double s) {
    if (!(s > 0) || !std::isfinite(s)) return;
    Scale_ = s;
}

void TRenderer::Invalidate() {
    Form_ = 0;
    Kept_.Clear();
    Cache_.Clear();
    Text_.Clear();
    Sprites_.Clear();
}

TBoxI TRenderer::DrawnArea(const TForm& form) const {
    return ViewedArea(DeviceSize(form, Scale_), Viewport_);
}

std::vector<TBoxI> TRenderer::Render(TForm& form) { return Frame(form, nullptr); }

std::vector<TBoxI> TRenderer::Render(TForm& form, cairo_surface_t* target) {
    const TBoxI size = DrawnArea(form);
    const TBoxI targetSize{0, 0, cairo_image_surface_get_width(target),
                           cairo_image_surface_get_height(target)};
    if (targetSize.Width() == size.Width() && targetSize.Height() == size.Height())
        return Frame(form, target);

    Frame(form, nullptr);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, Back_.get(), 0, 0);
    cairo_rectangle(cr, 0, 0, std::min(size.Width(), targetSize.Width()),
                    std::min(size.Height(), targetSize.Height()));
    cairo_fill(cr);
    cairo_destroy(cr);
    return {targetSize};
}

// Whether this frame goes into last frame's buffer, for the same form at the same size and
// scale.
bool TRenderer::SameFrame(const TForm& form, const TBoxI& size, cairo_surface_t* target) const {
    const bool sameBuffer = target ? Back_.get() == target : Back_ && BackOwned_;
    return sameBuffer && Form_ == form.Serial() && size == Size_ && DrawnScale_ == Scale_;
}

// Takes a new buffer for the frame and forgets what no longer holds.
void TRenderer::TakeTarget(const TForm& form, const TBoxI& size, cairo_surface_t* target) {
    // The display list, sprites, text and the background stay good for the same form at the
    // same size and scale, drawn into another target.
    if (Form_ != form.Serial() || size != Size_ || DrawnScale_ != Scale_) Invalidate();
    if (target) {
        Back_.reset(cairo_surface_reference(target));
        BackOwned_ = false;
    } else {
        Back_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
        BackOwned_ = true;
    }
    Size_ = size;
    DrawnScale_ = Scale_;
    Form_ = form.Serial();
}

std::vector<TBoxI> TRenderer::Frame(TForm& form, cairo_surface_t* target) {
    Stats_ = {};
    const TBoxI size = DrawnArea(form);
    const bool sameFrame = SameFrame(form, size, target);
    // What of the layer changed is drawn again like what of the scene did.
    std::vector<TBoxI> layer;
    if (Layer_) layer = Layer_->TakeDamage(FrameBox(size));
    if (sameFrame && !Kept_.MayHaveChanged(form) && layer.empty()) return {};
    if (!sameFrame) TakeTarget(form, size, target);

    const TKeptUpdate update = Update(form);
    std::vector<TBoxI> damage = sameFrame ? update.Damage : std::vector<TBoxI>{FrameBox(Size_)};
    if (sameFrame && !layer.empty()) {
        TDamage all(FrameBox(Size_));
        for (const TBoxI& box : damage) all.Add(box);
        for (const TBoxI& box : layer) all.Add(box);
        damage = all.Boxes();
    }
    Stats_.Full = !sameFrame;
    Stats_.Items = Kept_.Items().size();
    Stats_.Built = update.Built;
    // The cache holds leading items as they stood when it was drawn; it stays good while they
    // stand.
    if (update.Unchanged < Cache_.Count()) Cache_.Clear();
    if (!damage.empty()) {
        UpdateBackgroundCache(update.Unchanged, !sameFrame);
        Draw(damage);
        if (Layer_) Layer_->Paint(Back_.get(), damage);
    }
    return damage;
}

TKeptUpdate TRenderer::Update(TForm& form) {
    // The drawn area's top left corner is the back buffer's origin.
    TMatrix base = TMatrix::Scale(Scale_, Scale_);
    if (Size_.X0 != 0 || Size_.Y0 != 0) base = TMatrix::Translate(-Size_.X0, -Size_.Y0) * base;
    const TBoxI whole = DeviceSize(form, Scale_);
    return Kept_.Update(
        form, base, FrameBox(Size_),
        TBoxI{whole.X0 - Size_.X0, whole.Y0 - Size_.Y0, whole.X1 - Size_.X0, whole.Y1 - Size_.Y0},
        *this);
}

const TTextLayout& TRenderer::Text(const TTextControl& c, const TMatrix& device) {
    return Text_.Get(c, device);
}

void TRenderer::Dropped(std::uint64_t serial) {
    Text_.Forget(serial);
    Sprites_.Forget(serial);
}

void TRenderer::Repainted(const scene::TControl* c) { Sprites_.Repainted(c->Serial()); }

void TRenderer::DroppedAll() {
    Text_.Clear();
    Sprites_.Clear();
}

TComposition TRenderer::Sources() {
    TComposition c;
    c.Items = &Kept_.Items();
    c.States = &Kept_.States();
    c.First = Cache_.Count();
    c.Background = Cache_.Image();
    c.Sprite = [this](const TDrawItem& item, const TItemState& state) -> const TSprite& {
        return Sprites_.Get(item, state, Stats_.SpritesPainted);
    };
    c.Text = [this](const TDrawItem& item, const TItemState& state) -> const TRowImage& {
        return TextSprite(item, state);
    };
    return c;
}

// The cache is made again only when one of its items changes, and then from the items that
// stood still over the last frame, so an item that changes every frame never enters it.
void TRenderer::UpdateBackgroundCache(std::size_t unchanged, bool full) {
    if (Cache_.Image()) return;
    if (full || unchanged == 0) return;
    Cache_.Draw(unchanged, FrameBox(Size_), Sources(), Compositor_);
}

const TRowImage& TRenderer::TextSprite(const TDrawItem& item, const TItemState& state) {
    std::size_t painted = 0;
    const TRowImage& sprite = Sprites_.GetText(item, state, painted);
    Stats_.SpritesPainted += painted;
    Stats_.TextSpritesPainted += painted;
    return sprite;
}

void TRenderer::Draw(const std::vector<TBoxI>& damage) {
    const TComposition c = Sources();
    Stats_.FromBackgroundCache = c.Background != nullptr;
    std::vector<bool> painted(c.Items->size(), false);
    const std::vector<TBoxI> rest = DrawLayered(c, damage, painted);

    TFrameContext frame(Back_.get());
    for (const TBoxI& box : rest) {
        // A form with no width or height has boxes with no pixels, and no bands to divide.
        if (box.Width() <= 0 || box.Height() <= 0) continue;
        // A tall box is composed a band at a time, so that the rows the background fills are
        // still in the cache when the sprites over them come; whole, the box of a tall control on a
        // large screen is larger than the cache, and each of its rows would be fetched from
        // memory once for every pass. The pixels do not depend on the bands, as every pass
        // composites pixel by pixel or draws through whole-pixel clips.
        constexpr int bandBytes = 64 * 1024;
        const int band = std::max(64, bandBytes / (4 * box.Width()));
        for (int y = box.Y0; y < box.Y1; y += band)
            Compositor_.Compose(frame, c, {box.X0, y, box.X1, std::min(box.Y1, y + band)},
                                &painted);
    }
    for (const TBoxI& box : damage) Stats_.DamagedPixels += Area(box);
    cairo_surface_flush(Back_.get());
    Stats_.Painted = static_cast<std::size_t>(std::count(painted.begin(), painted.end(), true));
}

// In a frame larger than the processor's cache, the boxes where every item is drawn from an
// image are made row by row from the images (see ComposeLayers), each pixel written once; the
// others, and all boxes of a smaller frame, are returned to be composed item by item, where
// the background is left out under opaque items.
std::vector<TBoxI> TRenderer::DrawLayered(const TComposition& c, const std::vector<TBoxI>& damage,
                                          std::vector<bool>& painted) {
    std::vector<TLayeredArea> layered;
    std::vector<std::size_t> drawn;
    std::vector<TBoxI> rest;
    const bool large = LargeFrame(Back_.get());
    for (const TBoxI& box : damage) {
        TLayeredArea area{box, {}};
        if (large && LayersOf(box, c, area.Layers, drawn))
            layered.push_back(std::move(area));
        else
            rest.push_back(box);
    }
    cairo_surface_flush(Back_.get());
    if (ComposeLayers(Back_.get(), layered)) {
        for (const TLayeredArea& a : layered)
            cairo_surface_mark_dirty_rectangle(Back_.get(), a.Area.X0, a.Area.Y0, a.Area.Width(),
                                               a.Area.Height());
        for (std::size_t i : drawn) painted[i] = true;
    } else {
        for (const TLayeredArea& a : layered) rest.push_back(a.Area);
    }
    return rest;
}

}  // namespace render
