#include "app/MainWindow.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppIcon.h"
#include "app/DisplayScale.h"
#include "app/present/TexturePresenter.h"
#include "app/present/WaylandShmPresenter.h"
#include "app/present/WindowSurface.h"
#include "app/InputMap.h"
#include "app/WindowPlacement.h"

namespace app {

namespace {

// The icon size handed to the window system; desktops scale it for their task lists.
constexpr int WindowIconSize = 48;

// How frames reach the screen. On X11 the window's own surface is shared memory, the cheapest
// path. SDL 2 gives a Wayland window device pixels only through a renderer (its window surface
// is in units, which the compositor would scale up blurred), and its renderer there is OpenGL,
// a software one on most machines without a GPU: a Wayland window is shown from the program's
// own shared-memory buffers instead. PLUMWICK_PRESENT=texture takes SDL's renderer everywhere,
// to compare.
enum class TPresentPath { WindowSurface, WaylandShm, Texture };

TPresentPath ChoosePresentPath() {
    const char* forced = std::getenv("PLUMWICK_PRESENT");
    if (forced && std::strcmp(forced, "texture") == 0) return TPresentPath::Texture;
    if (forced && *forced)
        std::fprintf(stderr, "plumwick: PLUMWICK_PRESENT=%s is not a way of presenting this "
                             "program knows (texture); the window is shown the usual way\n",
                     forced);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "wayland") == 0) return TPresentPath::WaylandShm;
    return TPresentPath::WindowSurface;
}

// The presenter of `path`; where the window has no surface of its own (a screen of a depth
// SDL has no pixel format for), a renderer that converts.
std::unique_ptr<IPresenter> MakePresenter(SDL_Window* window, TPresentPath path) {
    if (path == TPresentPath::WaylandShm) {
        try {
            return std::make_unique<TWaylandShmPresenter>(window);
        } catch (const EPresentError& e) {
            throw EPresentError(std::string("cannot draw in a window on this screen: ") +
                                e.what() + " (PLUMWICK_PRESENT=texture draws through OpenGL)");
        }
    }
    std::string noSurface;
    if (path == TPresentPath::WindowSurface) {
        if (SDL_GetWindowSurface(window)) return std::make_unique<TWindowSurface>(window);
        noSurface = std::string(SDL_GetError()) + "; ";
    }
    try {
        return std::make_unique<TTexturePresenter>(window);
    } catch (const EPresentError& e) {
        throw EPresentError("cannot draw in a window on this screen: " + noSurface + e.what());
    }
}

// The pixels that cover a rectangle of units.
scene::TBoxI PixelsOf(const SDL_Rect& units, double scale) {
    const auto x0 = static_cast<int>(std::floor(units.x * scale));
    const auto y0 = static_cast<int>(std::floor(units.y * scale));
    const auto x1 = static_cast<int>(std::ceil((units.x + units.w) * scale));
    const auto y1 = static_cast<int>(std::ceil((units.y + units.h) * scale));
    return {x0, y0, x1, y1};
}

}  // namespace

Uint32 EventWindowId(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        default: return 0;
    }
}

TMainWindow::TMainWindow(const binding::TIconPainter& icon)
    : Renderer_(std::make_unique<render::TRenderer>()) {
    // The form's own default client size until a layout gives one.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Made for OpenGL from the start where a renderer presents: SDL's renderer would otherwise
    // destroy the window and make it anew. On Wayland SDL 2.26 loads OpenGL and makes an EGL
    // window for every window not made for Vulkan, whatever its flags, so the shared-memory path
    // has libGL, libEGL and the EGL driver mapped too; no flag or hint of that version avoids it
    // (the Vulkan flag loads a Vulkan driver instead, and unloading OpenGL once the window exists
    // leaves LLVM, which the software driver pulls in, mapped for good).
    const TPresentPath path = ChoosePresentPath();
    if (path == TPresentPath::Texture) flags |= SDL_WINDOW_OPENGL;
    Window_ =
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, flags);
    if (!Window_) throw std::runtime_error(std::string("cannot create a window: ") + SDL_GetError());
    Id_ = SDL_GetWindowID(Window_);
    try {
        // First: a renderer may make the window anew.
        Surface_ = MakePresenter(Window_, path);
    } catch (...) {
        SDL_DestroyWindow(Window_);
        throw;
    }
    LeavePlacementToWindowManager(Window_);
    SetAppIcon(Window_, icon, WindowIconSize);
    WindowScale_ = WindowDesktopScale(Window_);
}

TMainWindow::~TMainWindow() {
    Form_ = nullptr;
    Surface_.reset();
    SDL_DestroyWindow(Window_);
}

void TMainWindow::Attach(scene::TForm& form) {
    Form_ = &form;
    SDL_SetWindowTitle(Window_, form.Caption().c_str());
    SDL_SetWindowSize(Window_, CoordinatesOf(form.ClientWidth()),
                      CoordinatesOf(form.ClientHeight()));
    PresentAll_ = true;
}

int TMainWindow::CoordinatesOf(int units) const {
    return std::max(static_cast<int>(std::lround(units * WindowScale_)), 1);
}

void TMainWindow::Show() {
    SDL_ShowWindow(Window_);
    SDL_RaiseWindow(Window_);
    // The window system may have given another size than asked for (a tiling desktop does).
    SyncClientSize();
}

void TMainWindow::FollowForm() {
    FollowsForm_ = true;
    if (!Form_) return;
    FitWindowToScreen(Window_, Form_->ClientWidth() * WindowScale_,
                      Form_->ClientHeight() * WindowScale_);
    SyncClientSize();
}

void TMainWindow::SyncClientSize() {
    if (!Form_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(Window_, &w, &h);
    if (FollowsForm_) {
        const double fw = Form_->ClientWidth() * WindowScale_;
        const double fh = Form_->ClientHeight() * WindowScale_;
        FitScale_ = fw > 0 && fh > 0 ? std::min(w / fw, h / fh) : 1;
        if (!(FitScale_ > 0)) FitScale_ = 1;
        PresentAll_ = true;
        return;
    }
    // Rounded up, so that the form's frame covers every pixel of the window; what it has over
    // is left out of the drawn part.
    auto units = [this](int coordinates) {
        return static_cast<int>(std::ceil(coordinates / WindowScale_ - 1e-9));
    };
    Form_->SetClientSize(units(w), units(h));
}

void TMainWindow::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // Some window systems report a minimised window as 0 × 0; minimising must
                // not shrink the play field, so sizes count only while the window shows.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (!Minimised_ && !(SDL_GetWindowFlags(Window_) & SDL_WINDOW_MINIMIZED))
                        SyncClientSize();
                    break;
                case SDL_WINDOWEVENT_EXPOSED: PresentAll_ = true; break;
                // Minimising stops only the drawing; the game's clock runs on.
                case SDL_WINDOWEVENT_MINIMIZED: Minimised_ = true; break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    Minimised_ = false;
                    SyncClientSize();
                    PresentAll_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    if (Form_) Form_->MouseLeave();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    if (OnClose) OnClose();
                    break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_KEYDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            if (Form_) {
                TWindowCommand command = TWindowCommand::None;
                const std::optional<scene::TInput> input =
                    FormInputOf(event, Fullscreen(), WindowScale_, command);
                if (input && (!OnInput || OnInput(*input))) Form_->Deliver(*input);
                Obey(command);
            }
            break;
        default: break;
    }
}

bool TMainWindow::Fullscreen() const {
    return (SDL_GetWindowFlags(Window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void TMainWindow::Obey(TWindowCommand command) {
    // A borderless window of the desktop's size: no change of the screen's mode. The size
    // change that follows lays the scene out anew, as any resize does.
    switch (command) {
        case TWindowCommand::ToggleFullscreen:
            SDL_SetWindowFullscreen(Window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        case TWindowCommand::LeaveFullscreen: SDL_SetWindowFullscreen(Window_, 0); break;
        case TWindowCommand::TogglePause:
            if (OnPause) OnPause();
            break;
        case TWindowCommand::None: break;
    }
}

bool TMainWindow::FrameDue() const {
    if (!Form_ || Minimised_) return false;
    // The renderer takes the form's marks in every frame it draws.
    if (PresentAll_ || Paused_ != PausedDrawn_ || Corner_ != CornerDrawn_ ||
        Middle_ != MiddleDrawn_ || Form_->HasMarks())
        return true;
    const SDL_Rect part = DrawnPart();
    return !SDL_RectEquals(&part, &Drawn_);
}

// A frame costs what the pixels it draws and presents cost, so it draws all of the window only
// when the window fits within the bounds of the screens. A larger one draws the part that lies
// on them, and the rest when it is moved into view.
SDL_Rect TMainWindow::DrawnPart() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(Window_, &w, &h);
    const SDL_Rect whole{0, 0, w, h};
    SDL_Rect screens{0, 0, 0, 0};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) SDL_UnionRect(&screens, &bounds, &screens);
    }
    if (SDL_RectEmpty(&screens) || (w <= screens.w && h <= screens.h)) return whole;
    int x = 0, y = 0;
    SDL_GetWindowPosition(Window_, &x, &y);
    screens.x -= x;
    screens.y -= y;
    SDL_Rect part{0, 0, 0, 0};
    SDL_IntersectRect(&whole, &screens, &part);
    return part;
}

cairo_surface_t* TMainWindow::DirectPart(cairo_surface_t* direct, const scene::TBoxI& area) {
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

bool TMainWindow::DrawFrame() {
    if (!FrameDue()) return false;
    if (SDL_GetWindowFlags(Window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return false;
    const SDL_Rect part = DrawnPart();
    if (SDL_RectEmpty(&part)) return false;
    bool fresh = false;
    if (!Surface_->Begin(fresh)) return false;
    const TFrameArea frame = FrameArea(part, fresh);
    const std::vector<scene::TBoxI> damage = RenderFrame(frame, fresh);
    const bool presented = PresentFrame(frame, damage);
    Drawn_ = part;
    PresentAll_ = false;
    if (presented) TellDrawable();
    return presented;
}

// On a high-density screen a unit of the form covers several pixels: the drawable has more
// pixels than the window has coordinates where the window system scales (Wayland), and a unit
// is several coordinates where the program scales (X11).
TMainWindow::TFrameArea TMainWindow::FrameArea(const SDL_Rect& part, bool fresh) {
    int coordinates = 0, coordinatesHigh = 0;
    SDL_GetWindowSize(Window_, &coordinates, &coordinatesHigh);
    const double pixelsPerCoordinate =
        coordinates > 0 ? static_cast<double>(Surface_->Width()) / coordinates : 1;
    Renderer_->SetScale(pixelsPerCoordinate * WindowScale_ * FitScale_);
    // The form's frame may have a pixel over the drawable at a scale that does not divide the
    // window's size: the drawn part is the drawable at most.
    const bool all = part.w == coordinates && part.h == coordinatesHigh;
    Renderer_->SetViewport(all ? scene::TBoxI{0, 0, Surface_->Width(), Surface_->Height()}
                               : PixelsOf(part, pixelsPerCoordinate));
    TFrameArea frame;
    frame.Area = Renderer_->DrawnArea(*Form_);
    frame.Whole =
        frame.Area.Width() == Surface_->Width() && frame.Area.Height() == Surface_->Height();
    cairo_surface_t* direct = Surface_->Direct();
    if (direct && !frame.Whole &&
        (frame.Area.X1 > Surface_->Width() || frame.Area.Y1 > Surface_->Height()))
        direct = nullptr;
    // A new surface may lie where the old one was: its part is made anew, so that the renderer
    // sees a target it has not drawn before.
    if (fresh) Part_.reset();
    if (direct) frame.Target = frame.Whole ? direct : DirectPart(direct, frame.Area);
    return frame;
}

// The renderer copies what changed into the window's pixels, and everything into a surface
// it has not drawn before; without pixels of the window's own it draws into its back buffer,
// which Present copies from.
std::vector<scene::TBoxI> TMainWindow::RenderFrame(const TFrameArea& frame, bool fresh) {
    // What is drawn over the form is not the renderer's: a frame with it, and the first one
    // without it, are drawn and shown whole.
    if (Overlaid()) {
        Renderer_->Invalidate();
        PresentAll_ = true;
    }
    std::vector<scene::TBoxI> damage;
    if (frame.Target) {
        damage = Renderer_->Render(*Form_, frame.Target);
    } else {
        if (fresh) PresentAll_ = true;
        damage = Renderer_->Render(*Form_);
    }
    cairo_surface_t* drawn = frame.Target ? frame.Target : Renderer_->BackBuffer();
    if (Paused_) DrawPaused(drawn);
    if (!Corner_.empty() || (!Middle_.empty() && !Paused_)) DrawOverlay(drawn);
    PausedDrawn_ = Paused_;
    CornerDrawn_ = Corner_;
    MiddleDrawn_ = Middle_;
    return damage;
}

void TMainWindow::ShowPaused(bool paused) { Paused_ = paused; }

void TMainWindow::ShowOverlay(std::string corner, std::string middle) {
    Corner_ = std::move(corner);
    Middle_ = std::move(middle);
}

bool TMainWindow::Overlaid() const {
    return Paused_ || PausedDrawn_ || !Corner_.empty() || !CornerDrawn_.empty() ||
           !Middle_.empty() || !MiddleDrawn_.empty();
}

void TMainWindow::Replace(scene::TForm& form) {
    Form_ = &form;
    Renderer_->Invalidate();
    PresentAll_ = true;
    if (FollowsForm_) SyncClientSize();
}

namespace {

// `text` in white with a dark edge, `size` pixels high, its top left at (x, y), wrapped at
// `width` pixels and centred when `width` is positive.
void DrawLabel(cairo_t* cr, const std::string& text, double size, double x, double y,
               int width) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    // Centred: y is the middle of the text.
    cairo_move_to(cr, x, width > 0 ? y - textHeight / 2.0 : y);
    pango_cairo_layout_path(cr, layout);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, size / 6);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    g_object_unref(layout);
}

}  // namespace

void TMainWindow::DrawOverlay(cairo_surface_t* target) const {
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const double shorter = std::min(width, height);
    cairo_t* cr = cairo_create(target);
    if (!Middle_.empty() && !Paused_) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
        cairo_paint(cr);
        DrawLabel(cr, Middle_, std::max(12.0, shorter / 18.0), width * 0.05, height / 2.0,
                  static_cast<int>(width * 0.9));
    }
    // Small, out of the way of the score at the top and the bottom.
    if (!Corner_.empty()) {
        const double size = std::max(10.0, shorter / 32.0);
        DrawLabel(cr, Corner_, size, size * 0.6, height * 0.11, 0);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(target);
}

void TMainWindow::DrawPaused(cairo_surface_t* target) const {
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_paint(cr);
    // The word grows and shrinks with the field: an eighth of its shorter side, in pixels,
    // never so small that it cannot be read.
    const double size = std::max(14.0, std::min(width, height) / 8.0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "Paused", -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_move_to(cr, (width - textWidth) / 2.0, (height - textHeight) / 2.0);
    // White with a dark edge: legible over the sky, the pipes and the button alike.
    pango_cairo_layout_path(cr, layout);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, size / 8);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(target);
}

bool TMainWindow::PresentFrame(const TFrameArea& frame, const std::vector<scene::TBoxI>& damage) {
    const scene::TBoxI& area = frame.Area;
    std::vector<SDL_Rect> rects;
    if (PresentAll_) {
        rects.push_back(frame.Whole ? SDL_Rect{0, 0, Surface_->Width(), Surface_->Height()}
                                    : SDL_Rect{area.X0, area.Y0, area.Width(), area.Height()});
    } else {
        rects.reserve(damage.size());
        for (const scene::TBoxI& r : damage)
            rects.push_back({area.X0 + r.X0, area.Y0 + r.Y0, r.Width(), r.Height()});
    }
    Surface_->Present(rects.data(), static_cast<int>(rects.size()), Renderer_->BackBuffer(),
                      {area.X0, area.Y0});
    return !rects.empty();
}

void TMainWindow::TellDrawable() {
    if (!OnDrawable || (Surface_->Width() == ToldWidth_ && Surface_->Height() == ToldHeight_))
        return;
    ToldWidth_ = Surface_->Width();
    ToldHeight_ = Surface_->Height();
    const char* driver = SDL_GetCurrentVideoDriver();
    OnDrawable("video driver " + std::string(driver ? driver : "none") +
               ", presenting through " + Surface_->Kind() + ", drawable " +
               std::to_string(ToldWidth_) + "x" + std::to_string(ToldHeight_) + " for " +
               std::to_string(Form_->ClientWidth()) + "x" + std::to_string(Form_->ClientHeight()));
}

}  // namespace app
