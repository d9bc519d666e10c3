// A premultiplied ARGB image prepared for compositing onto a frame row by row.
//
// Each row is cut into runs of clear, opaque and partly covered pixels: compositing skips the
// clear runs, copies the opaque ones and blends only the rest, by the very arithmetic of
// Cairo's OVER, so the pixels are those Cairo would give. Rows equal to the row above are kept
// as that row: a tall upright fill, plain or in a gradient across, is one row repeated hundreds
// of times, and reading that row again and again costs nothing, where reading a whole image the
// size of the frame would fetch all of it from memory every frame.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "render/Pixels.h"
#include "scene/Geometry.h"

namespace render {

class TRowImage;

// An image placed with its top left corner at (X, Y) of a frame.
struct TPlacedImage {
    const TRowImage* Image;
    int X;
    int Y;
};

// Whether a frame is larger than the processor's cache is taken to be (16 MiB: a frame of
// 1920 × 1080 fits, one of 3840 × 2160 does not). Each row of such a frame is a page of its
// own, and a line not in the cache costs a fetch from memory.
bool LargeFrame(cairo_surface_t* target);

// An area of a frame and the images that make it, in painting order.
struct TLayeredArea {
    scene::TBoxI Area;
    std::vector<TPlacedImage> Layers;
};

// Draws each area of `target` (an RGB24 or ARGB32 image surface, which the caller flushes
// before and marks dirty after) anew from its layers, composited in their order over one
// another. The areas must not overlap, and the first layer of each must be opaque over its
// whole area; otherwise nothing is done and the result is false. Each pixel is written once,
// from the topmost layer opaque there, and blended with the layers above that one.
bool ComposeLayers(cairo_surface_t* target, const std::vector<TLayeredArea>& areas);

class TRowImage {
public:
    TRowImage() = default;
    // Takes a reference to `image`, an ARGB32 image surface, and reads its pixels, which must
    // not change afterwards.
    explicit TRowImage(cairo_surface_t* image);

    int Width() const { return Width_; }
    int Height() const { return Height_; }
    bool Empty() const { return Width_ <= 0 || Height_ <= 0; }
    cairo_surface_t* Surface() const { return Surface_.get(); }
    // Rows that differ from the row above.
    int DistinctRows() const { return static_cast<int>(Segments_.size()); }

    // Composites the image, with its top left corner at (x, y) of `target`, over the part of
    // `area` (target pixels) that the image covers. `target` is an RGB24 or ARGB32 image
    // surface; the caller flushes it before and marks it dirty after.
    void CompositeOver(cairo_surface_t* target, int x, int y, const scene::TBoxI& area) const;

    // Whether every pixel is opaque.
    bool Opaque() const { return Opaque_; }

private:
    friend bool ComposeLayers(cairo_surface_t*, const std::vector<TLayeredArea>&);
    struct TCursor;
    struct TAreaWork;

    enum class TKind : std::uint8_t { Clear, Opaque, Blend };
    struct TRun {
        int X0;
        int X1;
        TKind Kind;
    };

    // The tiles (columns of TileWidth_ pixels, at most 64) that [x0, x1) falls in, as bits.
    std::uint64_t TilesOf(int x0, int x1) const;
    // The first row after `row` whose pixels differ from the row above in one of `tiles`, or
    // Height_ when none does.
    int NextChange(int row, std::uint64_t tiles) const;

    // Rows [Y0, Y1) that all hold the pixels of row Source.
    struct TSegment {
        int Y0;
        int Y1;
        int Source;
    };

    // Composites one run of source row `s` into frame row `d` (both at the image's column 0):
    // an opaque run is copied, any other blended.
    static void Apply(std::uint32_t* d, const std::uint32_t* s, const TRun& run);

    TSurfacePtr Surface_;
    int Width_ = 0;
    int Height_ = 0;
    bool Opaque_ = false;
    std::vector<TSegment> Segments_;
    // The runs of a row r that holds its own pixels are Runs_[First_[r]] up to
    // Runs_[First_[r + 1]]; no other entry of First_ is read.
    std::vector<std::uint32_t> First_;
    std::vector<TRun> Runs_;
    // Per row, the tiles in which it differs from the row above (all of them for row 0), and
    // per block of 32 rows the tiles in which any of its rows does: a layer seen through a
    // narrow area changes only where its tiles there do, down an image whose rows differ
    // elsewhere (a sky with clouds far off, behind a column).
    int TileWidth_ = 64;
    std::vector<std::uint64_t> Changed_;
    std::vector<std::uint64_t> BlockChanged_;
};

}  // namespace render
