// A layer drawn over a form's frame, last: texts over the scene, say. It tells the renderer
// which pixels of it changed; the renderer composes the scene there again, as it does where
// the scene changed, and has the layer paint itself over every box it drew. A frame in which
// neither changed costs nothing, whatever the layer shows.
#pragma once

#include <cairo.h>

#include <vector>

#include "scene/Geometry.h"

namespace render {

class ILayer {
public:
    virtual ~ILayer() = default;
    // The boxes of a frame of `frame`'s size (device pixels, the drawn area's top left corner
    // at the origin) whose pixels of the layer changed since it was last asked; from now on
    // they count as drawn.
    virtual std::vector<scene::TBoxI> TakeDamage(const scene::TBoxI& frame) = 0;
    // Paints the layer over `target`, an image of the frame just composed, inside `boxes`
    // only, which do not overlap.
    virtual void Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) = 0;
};

}  // namespace render
