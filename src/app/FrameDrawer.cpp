#include "app/FrameDrawer.h"

#include <cmath>

namespace app {

namespace {

// The pixels that cover a rectangle of units.
scene::TBoxI PixelsOf(const SDL_Rect& units, double scale) {
    const auto x0 = static_cast<int>(std::floor(units.x * scale));
    const auto y0 = static_cast<int>(std::floor(units.y * scale));
    const auto x1 = static_cast<int>(std::ceil((units.x + units.w) * scale));
    const auto y1 = static_cast<int>(std::ceil((units.y + units.h) * scale));
    return {x0, y0, x1, y1};
}

}  // namespace

void TFrameDrawer::Invalidate() { Renderer_->Invalidate(); }

TFrameDrawer::TFrameDrawer() : Renderer_(std::make_unique<render::TRenderer>()) {
    Renderer_->SetLayer(&Layers_);
}

TFrameDrawer::~TFrameDrawer() = default;

bool TFrameDrawer::Draw(IPresenter& surface, scene::TForm& form, const TFrameView& view) {
    bool presentAll = view.PresentAll;
    const TFrameArea frame = FrameArea(surface, form, view);
    const std::vector<scene::TBoxI> damage = RenderFrame(form, frame, view.Fresh, presentAll);
    return PresentFrame(surface, frame, damage, presentAll);
}

TFrameDrawer::TFrameArea TFrameDrawer::FrameArea(IPresenter& surface, const scene::TForm& form,
                                                 const TFrameView& view) {
    const double pixelsPerCoordinate =
        view.Width > 0 ? static_cast<double>(surface.Width()) / view.Width : 1;
    Renderer_->SetScale(pixelsPerCoordinate * view.WindowScale * view.FitScale);
    // The form's frame may have a pixel over the drawable at a scale that does not divide the
    // window's size: the drawn part is the drawable at most.
    const SDL_Rect& part = view.Part;
    const bool all = part.w == view.Width && part.h == view.Height;
    Renderer_->SetViewport(all ? scene::TBoxI{0, 0, surface.Width(), surface.Height()}
                               : PixelsOf(part, pixelsPerCoordinate));
    TFrameArea frame;
    frame.Area = Renderer_->DrawnArea(form);
    Ghost_.SetView(Renderer_->Scale(), frame.Area);
    Overlay_.SetScale(Renderer_->Scale());
    frame.Whole = frame.Area.Width() == surface.Width() && frame.Area.Height() == surface.Height();
    cairo_surface_t* direct = surface.Direct();
    if (direct && !frame.Whole &&
        (frame.Area.X1 > surface.Width() || frame.Area.Y1 > surface.Height()))
        direct = nullptr;
    // A new surface may lie where the old one was: its part is made anew, so that the renderer
    // sees a target it has not drawn before.
    if (view.Fresh) Part_.reset();
    if (direct) frame.Target = frame.Whole ? direct : DirectPart(direct, frame.Area);
    return frame;
}

cairo_surface_t* TFrameDrawer::DirectPart(cairo_surface_t* direct, const scene::TBoxI& area) {
    unsigned char* data = cairo_image_surface_get_data(direct);
    if (Part_ && data == PartOf_ && area == PartArea_) return Part_.get();
    const int stride = cairo_image_surface_get_stride(direct);
    Part_.reset(cairo_image_surface_create_for_data(
        data + static_cast<std::ptrdiff_t>(area.Y0) * stride + std::ptrdiff_t{area.X0} * 4,
        CAIRO_FORMAT_RGB24, area.Width(), area.Height(), stride));
    PartOf_ = data;
    PartArea_ = area;
    return Part_.get();
}

// The renderer copies what changed into the window's pixels, and everything into a surface
// it has not drawn before; without pixels of the window's own it draws into its back buffer,
// which Present copies from. The overlay is the renderer's last layer.
std::vector<scene::TBoxI> TFrameDrawer::RenderFrame(scene::TForm& form, const TFrameArea& frame,
                                                    bool fresh, bool& presentAll) {
    if (frame.Target) return Renderer_->Render(form, frame.Target);
    if (fresh) presentAll = true;
    return Renderer_->Render(form);
}

bool TFrameDrawer::PresentFrame(IPresenter& surface, const TFrameArea& frame,
                                const std::vector<scene::TBoxI>& damage, bool presentAll) {
    const scene::TBoxI& area = frame.Area;
    std::vector<SDL_Rect>& rects = Rects_;
    rects.clear();
    if (presentAll) {
        rects.push_back(frame.Whole ? SDL_Rect{0, 0, surface.Width(), surface.Height()}
                                    : SDL_Rect{area.X0, area.Y0, area.Width(), area.Height()});
    } else {
        rects.reserve(damage.size());
        for (const scene::TBoxI& r : damage)
            rects.push_back({area.X0 + r.X0, area.Y0 + r.Y0, r.Width(), r.Height()});
    }
    surface.Present(rects.data(), static_cast<int>(rects.size()), Renderer_->BackBuffer(),
                    {area.X0, area.Y0});
    return !rects.empty();
}

}  // namespace app
