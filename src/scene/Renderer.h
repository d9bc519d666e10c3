// Draws a form's scene with Cairo at any scale, redrawing only what changed since the last
// frame into a back buffer that persists between frames.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/Painter.h"
#include "scene/TextLayout.h"

namespace scene {

class TForm;

// A rectangle of device pixels.
struct TRectI {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TRectI&, const TRectI&) = default;
};

// What the last call of TRenderer::Render did.
struct TFrameStats {
    // Whether the whole frame was drawn (first frame, new size, scale or form).
    bool Full = false;
    // Controls that paint something, and how many of them were painted.
    std::size_t Items = 0;
    std::size_t Painted = 0;
    // Pixels inside the damaged rectangles.
    std::int64_t DamagedPixels = 0;
    // Whether the leading unchanged controls came from the background cache.
    bool FromBackgroundCache = false;
    // Sprites painted anew (the others came from the sprite cache), and of them the sprites of
    // text.
    std::size_t SpritesPainted = 0;
    std::size_t TextSpritesPainted = 0;
};

class TRenderer {
public:
    TRenderer();
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Device pixels per unit; fractional scales are fine. A change redraws the whole frame.
    void SetScale(double s);
    double Scale() const { return Scale_; }

    // The part of the device frame that is drawn, in device pixels; empty (the default) for
    // the whole frame. Render's target and back buffer then hold only that part, its top left
    // corner at their origin. A change redraws the whole part.
    void SetViewport(const TRectI& v) { Viewport_ = v; }
    const TRectI& Viewport() const { return Viewport_; }
    // The part of the form's frame drawn: the viewport within DeviceSize, or the whole frame.
    TRectI DrawnArea(const TForm& form) const;

    // Brings the back buffer up to the form's present state and returns the device rectangles
    // that changed; empty when nothing did. A frame in which the form's scene revision, its
    // size and the scale are unchanged does no work at all. Takes the form's marks: what
    // changed is found from them, and from comparing old and new items where another reader
    // took marks since this renderer's last frame.
    std::vector<TRectI> Render(TForm& form);
    // The same, drawing into `target` (an RGB24 or ARGB32 image of DrawnArea's size) as the
    // back buffer: the target must keep its pixels from one frame to the next. A target other
    // than last frame's gets the whole frame, and the whole frame is returned. A target of
    // another size gets the whole frame, drawn in a buffer of the renderer's own and copied,
    // every time.
    std::vector<TRectI> Render(TForm& form, cairo_surface_t* target);

    // The frame drawn by the last Render: an image of DrawnArea(form)'s size.
    cairo_surface_t* BackBuffer() const { return Back_.get(); }
    const TFrameStats& LastFrame() const { return Stats_; }
    // Forgets the last frame: the next Render draws everything.
    void Invalidate();

    // Draws the whole form anew into `target` (an image of DeviceSize) at Scale(), with no
    // cache and no knowledge of earlier frames: every sprite is painted and every text laid
    // out again, and every control is painted whole, hidden or not. Gives the same pixels as
    // Render.
    void RenderFromScratch(const TForm& form, cairo_surface_t* target) const;

    // The size of a form's frame at a scale: the client size times the scale, rounded up. A
    // side beyond the range of int is INT_MAX pixels; DevicePixels tells the real number.
    static TRectI DeviceSize(const TForm& form, double scale);
    // One side of that size, in floating point, where it cannot overflow.
    static double DevicePixels(std::int32_t units, double scale);

private:
    struct TBackgroundCache {
        TRowImage Image;
        // The leading controls it holds, as they stood when it was drawn.
        std::vector<TDrawItem> Items;
    };

    std::vector<TRectI> Frame(TForm& form, cairo_surface_t* target);
    bool CacheHolds(const std::vector<TDrawItem>& items) const;
    void UpdateBackgroundCache(const std::vector<TDrawItem>& items, bool full);
    const TRowImage& TextSprite(const TDrawItem& item);

    double Scale_ = 1;
    TRectI Viewport_;
    TSurfacePtr Back_;
    bool BackOwned_ = false;
    // The drawn area of the last frame, in device pixels.
    TRectI Size_;
    double DrawnScale_ = 0;
    const TForm* Form_ = nullptr;
    std::uint64_t SceneRevision_ = 0;
    // The form's count of takes of its marks after this renderer's last take.
    std::uint64_t MarksTaken_ = 0;
    std::vector<TDrawItem> Items_;
    TTextCache Text_;
    TSpriteCache Sprites_;
    TBackgroundCache Cache_;
    TFrameStats Stats_;
};

// The whole form drawn from scratch into a new RGB24 image at `scale`.
TSurfacePtr DrawForm(const TForm& form, double scale);

}  // namespace scene
