// Draws a form's scene with Cairo at any scale, redrawing only what changed since the last
// frame into a back buffer that persists between frames. Gives the reference painter's pixels
// byte for byte.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "render/BackgroundCache.h"
#include "render/Compositor.h"
#include "render/FrameArea.h"
#include "render/KeptList.h"
#include "render/Layer.h"
#include "render/Pixels.h"
#include "render/SpriteCache.h"
#include "render/TextCache.h"

namespace scene {
class TForm;
}

namespace render {

// What the last call of TRenderer::Render did.
struct TFrameStats {
    // Whether the whole frame was drawn (first frame, new size, scale or form).
    bool Full = false;
    // Controls that paint something, and how many of them were painted.
    std::size_t Items = 0;
    std::size_t Painted = 0;
    // Items of the display list built (the others were kept from the last frame).
    std::size_t Built = 0;
    // Pixels inside the damaged rectangles.
    std::int64_t DamagedPixels = 0;
    // Whether the leading unchanged controls came from the background cache.
    bool FromBackgroundCache = false;
    // Sprites painted anew (the others came from the sprite cache), and of them the sprites of
    // text.
    std::size_t SpritesPainted = 0;
    std::size_t TextSpritesPainted = 0;
};

class TRenderer : private TItemSource {
public:
    TRenderer();
    ~TRenderer() override;
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Device pixels per unit; fractional scales are fine. A change redraws the whole frame.
    void SetScale(double s);
    double Scale() const { return Scale_; }

    // The part of the device frame that is drawn, in device pixels; empty (the default) for
    // the whole frame. Render's target and back buffer then hold only that part, its top left
    // corner at their origin. A change redraws the whole part.
    void SetViewport(const scene::TBoxI& v) { Viewport_ = v; }
    const scene::TBoxI& Viewport() const { return Viewport_; }
    // The part of the form's frame drawn: the viewport within DeviceSize, or the whole frame.
    scene::TBoxI DrawnArea(const scene::TForm& form) const;

    // Brings the back buffer up to the form's present state and returns the device rectangles
    // that changed; empty when nothing did. A frame in which nothing of the form was marked
    // since the last, and its size and the scale are unchanged, does no work at all. Takes the
    // form's marks: the display list kept from the last frame is brought up to date from them,
    // and the frame drawn where its items changed. The renderer owns the form's marks: where
    // anything else took some since its last frame, call Invalidate first.
    std::vector<scene::TBoxI> Render(scene::TForm& form);
    // The same, drawing into `target` (an RGB24 or ARGB32 image of DrawnArea's size) as the
    // back buffer: the target must keep its pixels from one frame to the next. A target other
    // than last frame's gets the whole frame, and the whole frame is returned. A target of
    // another size gets the whole frame, drawn in a buffer of the renderer's own and copied,
    // every time.
    std::vector<scene::TBoxI> Render(scene::TForm& form, cairo_surface_t* target);

    // The layer painted over every frame, last (null: none); it must outlive its use here.
    void SetLayer(ILayer* layer) { Layer_ = layer; }

    // The frame drawn by the last Render: an image of DrawnArea(form)'s size.
    cairo_surface_t* BackBuffer() const { return Back_.get(); }
    const TFrameStats& LastFrame() const { return Stats_; }
    // Forgets the last frame: the next Render draws everything.
    void Invalidate();

    // The size of a form's frame at a scale: the client size times the scale, rounded up. A
    // side beyond the range of int is INT_MAX pixels; DevicePixels tells the real number.
    static scene::TBoxI DeviceSize(const scene::TForm& form, double scale) {
        return render::DeviceSize(form, scale);
    }
    // One side of that size, in floating point, where it cannot overflow.
    static double DevicePixels(std::int32_t units, double scale) {
        return render::DevicePixels(units, scale);
    }

private:
    std::vector<scene::TBoxI> Frame(scene::TForm& form, cairo_surface_t* target);
    bool SameFrame(const scene::TForm& form, const scene::TBoxI& size,
                   cairo_surface_t* target) const;
    void TakeTarget(const scene::TForm& form, const scene::TBoxI& size, cairo_surface_t* target);
    TKeptUpdate Update(scene::TForm& form);
    TComposition Sources();
    void UpdateBackgroundCache(std::size_t unchanged, bool full);
    void Draw(const std::vector<scene::TBoxI>& damage);
    std::vector<scene::TBoxI> DrawLayered(const TComposition& c,
                                          const std::vector<scene::TBoxI>& damage,
                                          std::vector<bool>& painted);
    const TRowImage& TextSprite(const TDrawItem& item, const TItemState& state);

    // What the kept display list asks of the caches.
    const TTextLayout& Text(const scene::TTextControl& c, const scene::TMatrix& device) override;
    void Dropped(std::uint64_t serial) override;
    void Repainted(const scene::TControl* c) override;
    void DroppedAll() override;

    double Scale_ = 1;
    scene::TBoxI Viewport_;
    TSurfacePtr Back_;
    bool BackOwned_ = false;
    // The drawn area of the last frame, in device pixels.
    scene::TBoxI Size_;
    double DrawnScale_ = 0;
    // The serial of the form drawn last; none is 0.
    std::uint64_t Form_ = 0;
    TKeptList Kept_;
    TTextCache Text_;
    TSpriteCache Sprites_;
    TBackgroundCache Cache_;
    TCompositor Compositor_;
    TFrameStats Stats_;
    ILayer* Layer_ = nullptr;
};

}  // namespace render
