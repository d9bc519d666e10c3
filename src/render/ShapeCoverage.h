// Shapes filled through their exact coverage (TCoverage) instead of Cairo's scan conversion,
// which for the small shapes drawn anew every frame costs a fraction of Cairo's. Curves are
// flattened into polygons within Cairo's own tolerance; Cairo composites gradients through the
// coverage, solid colours are blended by the same arithmetic, and strokes stay Cairo's.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "render/Coverage.h"
#include "render/DisplayList.h"
#include "scene/Shapes.h"

namespace render {

// A fill of one solid colour through exact coverage, kept as its mask: the coverage of the
// pixels in Box (relative to the sprite's corner), Box.Width() bytes a row.
struct TCoverLayer {
    std::uint32_t Colour = 0;  // premultiplied
    scene::TBoxI Box;
    std::vector<unsigned char> Mask;
};

// One fill of a shape drawn from its coverage: the outline in pixels and its colour.
struct TCoverFill {
    std::vector<scene::TPointD> Outline;
    std::uint32_t Colour = 0;
};

// Whether a shape at device transform `m` paints with solid fills only, so that its sprite can
// be just the coverage of each fill (TShapeRasterizer::CoverLayers).
bool SolidFillsOnly(const scene::TShape& s, TDrawKind kind, const scene::TMatrix& m,
                    double opacity);

// Rasterises shapes into sprites. Keeps its working memory from one shape to the next, as
// the same shapes are rasterised frame after frame.
class TShapeRasterizer {
public:
    // Paints a shape through `cr`, whose target is an image surface and whose transform maps
    // the shape's coordinates onto it: the fill through its exact coverage, the stroke with
    // Cairo.
    void Paint(cairo_t* cr, const scene::TShape& s, TDrawKind kind, double opacity);

    // The coverage of each fill of a shape with SolidFillsOnly, in painting order, inside a
    // sprite of width × height pixels that `m` maps the shape into.
    std::vector<TCoverLayer> CoverLayers(const scene::TShape& s, TDrawKind kind,
                                         const scene::TMatrix& m, double opacity, int width,
                                         int height);

private:
    void FillOutline(cairo_t* cr, const std::vector<scene::TPointD>& outline,
                     const std::uint32_t* solid);
    void FillOutline(cairo_t* cr, const std::vector<scene::TPointD>& outline,
                     const scene::TBrush& brush, const scene::TRectD& area, double opacity);
    bool PaintAsTwoFills(cairo_t* cr, const scene::TMatrix& m, const scene::TShape& s,
                         TDrawKind kind, double opacity);

    TCoverage Coverage_;
    std::vector<unsigned char> Mask_;
    std::vector<scene::TPointD> Outline_;
    std::vector<TCoverFill> Fills_;
};

}  // namespace render
