// Shapes painted with solid colours only, kept as the coverage of each of their fills and
// strokes: Cairo's own coverage, rasterised once into a mask, and blended onto the frame in the
// colour by Cairo's own arithmetic, gives the pixels Cairo gives for filling and stroking the
// shape straight onto the frame, through any area.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "render/DisplayList.h"
#include "render/Pixels.h"
#include "scene/Shapes.h"

namespace render {

// A fill or a stroke of one solid colour, kept as its coverage: an A8 image of Box (relative to
// the sprite's corner), which holds every pixel with some coverage.
struct TCoverLayer {
    std::uint32_t Colour = 0;  // premultiplied
    scene::TBoxI Box;
    TSurfacePtr Mask;
};

// Whether a shape paints with solid colours only (or nothing), so that its sprite can be just
// the coverage of its fill and its stroke (CoverLayers).
bool SolidFillsOnly(const scene::TShape& s, TDrawKind kind);

// Rasterises the coverage of shapes with Cairo, into one working image kept from one shape to
// the next: the shapes that change every frame are rasterised every frame.
class TCoverPainter {
public:
    // The coverage of the fill and then of the stroke of a shape with SolidFillsOnly, each that
    // paints something, inside the sprite `box` (device pixels) of the shape drawn through
    // `device`.
    std::vector<TCoverLayer> Layers(const scene::TShape& s, TDrawKind kind, const scene::TMatrix& device,
                                    const scene::TBoxI& box, double opacity);

private:
    TSurfacePtr Scratch_;
};

}  // namespace render
