// The drawing of a window's frames: the form rendered at the window's scale into the
// presenter's pixels, only where it changed, the overlay's texts over it, and what changed
// presented.
//
// On a high-density screen a unit of the form covers several pixels: the drawable has more
// pixels than the window has coordinates where the window system scales (Wayland), and a unit
// is several coordinates where the program scales (X11). A window larger than the screens is
// drawn only where it lies on them (its drawn part).
#pragma once

#include <SDL.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "app/GhostLayer.h"
#include "app/Overlay.h"
#include "app/present/Presenter.h"
#include "render/Renderer.h"
#include "scene/Form.h"

namespace app {

// What a frame is drawn for.
struct TFrameView {
    // The window's size and its drawn part, in window coordinates.
    int Width = 0;
    int Height = 0;
    SDL_Rect Part{0, 0, 0, 0};
    // Window coordinates per unit of the form, and the share of its size the form is shown at.
    double WindowScale = 1;
    double FitScale = 1;
    // The presenter's pixels are new and hold nothing drawn yet (IPresenter::Begin).
    bool Fresh = false;
    // The whole frame goes to the screen, not only what changed: the window system lost what
    // it showed.
    bool PresentAll = false;
};

class TFrameDrawer {
public:
    TFrameDrawer();
    ~TFrameDrawer();
    TFrameDrawer(const TFrameDrawer&) = delete;
    TFrameDrawer& operator=(const TFrameDrawer&) = delete;

    // The texts over the frame; a change to them makes a frame due.
    TOverlay& Overlay() { return Overlay_; }
    const TOverlay& Overlay() const { return Overlay_; }

    // The ghost's piece over the frame, under the texts.
    TGhostLayer& Ghost() { return Ghost_; }
    const TGhostLayer& Ghost() const { return Ghost_; }

    // Forgets the last frame: the next one is drawn whole (a new form is shown).
    void Invalidate();

    // Draws `form`'s frame into `surface`, whose Begin has given pixels, and presents it.
    // Returns whether anything was presented.
    bool Draw(IPresenter& surface, scene::TForm& form, const TFrameView& view);

private:
    // Where a frame goes: the drawn area in device pixels, whether it is the whole drawable,
    // and the window's own pixels of it to render into (null: the renderer's back buffer,
    // copied when presented).
    struct TFrameArea {
        scene::TBoxI Area;
        bool Whole = false;
        cairo_surface_t* Target = nullptr;
    };
    TFrameArea FrameArea(IPresenter& surface, const scene::TForm& form, const TFrameView& view);
    std::vector<scene::TBoxI> RenderFrame(scene::TForm& form, const TFrameArea& frame, bool fresh,
                                          bool& presentAll);
    // Shows the damaged rectangles, or the whole area; false when nothing was shown.
    bool PresentFrame(IPresenter& surface, const TFrameArea& frame,
                      const std::vector<scene::TBoxI>& damage, bool presentAll);
    // The window's pixels of `area` as an image of their own, kept from frame to frame.
    cairo_surface_t* DirectPart(cairo_surface_t* direct, const scene::TBoxI& area);

    TOverlay Overlay_;
    TGhostLayer Ghost_;
    TLayerPair Layers_{Ghost_, Overlay_};
    std::unique_ptr<render::TRenderer> Renderer_;
    // The image made by DirectPart, of the pixels at `PartOf_` and `PartArea_`.
    render::TSurfacePtr Part_;
    scene::TBoxI PartArea_;
    unsigned char* PartOf_ = nullptr;
    // The rectangles of the frame presented last, kept so that a frame allocates none.
    std::vector<SDL_Rect> Rects_;
};

}  // namespace app
