// The ghost's piece drawn over the form's frame, translucent: a layer of the renderer's
// (render/Layer.h) whose damage is where the piece stood when last drawn and where it stands
// now, so that a frame costs the piece's pixels only.
#pragma once

#include <cairo.h>

#include <vector>

#include "ghost/Ghost.h"
#include "render/Layer.h"

namespace app {

class TGhostLayer : public render::ILayer {
public:
    // The ghost shown, or none; a change, and every step of the ghost shown, make a frame due.
    void Set(const ghost::TGhost* ghost);
    // The ghost shown moved (it stepped, or its field was resized).
    void Moved() { Changed_ = Ghost_ != nullptr || !Drawn_.Empty(); }
    // The frame's scale and drawn area in device pixels, before each frame is drawn.
    void SetView(double scale, const scene::TBoxI& area);
    bool Changed() const { return Changed_; }

    std::vector<scene::TBoxI> TakeDamage(const scene::TBoxI& frame) override;
    void Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) override;

private:
    const ghost::TGhost* Ghost_ = nullptr;
    bool Changed_ = false;
    double Scale_ = 1;
    scene::TBoxI Area_;
    // Where the piece was drawn last, in the frame's pixels; empty when it was not.
    scene::TBoxI Drawn_;
};

// Two layers drawn as one, `below` first.
class TLayerPair : public render::ILayer {
public:
    TLayerPair(render::ILayer& below, render::ILayer& above) : Below_(below), Above_(above) {}
    std::vector<scene::TBoxI> TakeDamage(const scene::TBoxI& frame) override;
    void Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) override;

private:
    render::ILayer& Below_;
    render::ILayer& Above_;
};

}  // namespace app
