// Shapes drawn through the exact coverage of their fill and their line (TCoverage) in place of
// Cairo's scan conversion, which samples fifteen rows a pixel, strays from the true area by more
// than a third of a pixel's coverage where an outline ends in a sharp tip, and costs several
// times more for the small shapes drawn anew every frame. Curves are flattened into polygons
// that keep within about a hundredth of a pixel of the curve, so that the coverage is the shape's
// own within a level.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "render/Coverage.h"
#include "render/DrawKind.h"
#include "render/Pixels.h"
#include "scene/Shapes.h"

namespace render {

// A shape of solid colours drawn from the coverage of its fill and its line: a premultiplied
// ARGB image of Box (relative to the sprite's corner), which holds every pixel with some
// coverage.
struct TCoverLayer {
    scene::TBoxI Box;
    TSurfacePtr Image;
};

// Whether a shape paints with solid colours only (or nothing), and its line, if any, is one
// whose area is found here (any but a pie's, or one wider than an ellipse's tightest bend),
// so that its sprite can be just the coverage of its fill and its line (TCoverPainter::Layers).
bool SolidFillsOnly(const scene::TShape& s, TDrawKind kind);

// Rasterises the coverage of shapes, keeping its working memory from one shape to the next:
// the shapes that change every frame are rasterised every frame.
class TCoverPainter {
public:
    // The coverage of the fill and then of the line of a shape with SolidFillsOnly, each that
    // paints something, inside a sprite of width x height pixels into which `m` maps the
    // shape's coordinates.
    std::vector<TCoverLayer> Layers(const scene::TShape& s, TDrawKind kind, const scene::TMatrix& m,
                                    int width, int height, double opacity);

    // Paints a shape into `cr`, whose target is an image and whose transform is `m`: its fill
    // and its line through their coverage in their brushes, and the line Cairo strokes where
    // its area is not found here.
    void Paint(cairo_t* cr, const scene::TShape& s, TDrawKind kind, const scene::TMatrix& m,
               double opacity);

private:
    // The coverage of the pixels of Box, rows Stride bytes apart (as Cairo's A8 images).
    struct TMask {
        scene::TBoxI Box;
        int Stride = 0;
        std::vector<unsigned char> Bytes;
    };
    // The coverage of the polygons in Points_ (point counts in Counts_) inside the image; false
    // when they cover nothing.
    bool Cover(int width, int height, TMask& mask);
    // Rasterises the polygons in Points_ into `coverage`, of width x height pixels.
    void Rasterise(TCoverage& coverage, int width, int height);
    // The coverage of the fill (Fill_) and, with `lineFound`, of the line (Line_), each told
    // whether it covers anything; false when the shape has no outline.
    bool Regions(const scene::TShape& s, TDrawKind kind, const scene::TMatrix& m, int width,
                 int height, bool lineFound, bool& fill, bool& line);

    TCoverage Coverage_, Outer_;
    TMask Fill_, Line_;
    std::vector<scene::TPointD> Points_;
    std::vector<std::size_t> Counts_;
};

}  // namespace render
