#include "app/MainWindow.h"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppIcon.h"
#include "app/InputMap.h"
#include "app/WindowPlacement.h"

namespace app {

namespace {

// The icon size handed to the window system; desktops scale it for their task lists.
constexpr int WindowIconSize = 48;

void SetWindowIcon(SDL_Window* window) {
    cairo_surface_t* image = NewAppIconImage(WindowIconSize);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, WindowIconSize, WindowIconSize, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (icon && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        // Cairo keeps colours premultiplied by alpha, SDL wants them straight.
        const unsigned char* src = cairo_image_surface_get_data(image);
        const int srcStride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < WindowIconSize; ++y) {
            const auto* in = reinterpret_cast<const Uint32*>(src + y * srcStride);
            auto* out = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(icon->pixels) +
                                                  y * icon->pitch);
            for (int x = 0; x < WindowIconSize; ++x) {
                const Uint32 p = in[x];
                const Uint32 a = p >> 24;
                if (a == 0) {
                    out[x] = 0;
                    continue;
                }
                auto straight = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
                out[x] = (a << 24) | (straight((p >> 16) & 0xFF) << 16) |
                         (straight((p >> 8) & 0xFF) << 8) | straight(p & 0xFF);
            }
        }
        SDL_SetWindowIcon(window, icon);
    }
    if (icon) SDL_FreeSurface(icon);
    cairo_surface_destroy(image);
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

TMainWindow::TMainWindow(std::unique_ptr<scene::TRenderer> renderer)
    : Renderer_(renderer ? std::move(renderer) : std::make_unique<scene::TRenderer>()) {
    // The form's own default client size until a layout gives one.
    Window_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!Window_) throw std::runtime_error(std::string("cannot create a window: ") + SDL_GetError());
    Id_ = SDL_GetWindowID(Window_);
    LeavePlacementToWindowManager(Window_);
    SetWindowIcon(Window_);
    Surface_ = std::make_unique<TWindowSurface>(Window_);
}

TMainWindow::~TMainWindow() {
    Detach();
    Surface_.reset();
    SDL_DestroyWindow(Window_);
}

void TMainWindow::Attach(scene::TForm& form) {
    Form_ = &form;
    SDL_SetWindowTitle(Window_, form.Caption().c_str());
    SDL_SetWindowSize(Window_, std::max(form.ClientWidth(), 1), std::max(form.ClientHeight(), 1));
    PresentAll_ = true;
}

void TMainWindow::Detach() { Form_ = nullptr; }

void TMainWindow::Show() {
    SDL_ShowWindow(Window_);
    SDL_RaiseWindow(Window_);
    // The window system may have given another size than asked for (a tiling desktop does).
    SyncClientSize();
}

void TMainWindow::SyncClientSize() {
    if (!Form_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(Window_, &w, &h);
    Form_->SetClientSize(w, h);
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
            if (Form_) Obey(DeliverInput(*Form_, event, Fullscreen()));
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
        case TWindowCommand::None: break;
    }
}

bool TMainWindow::FrameDue() const {
    if (!Form_ || Minimised_) return false;
    return PresentAll_ || Form_->SceneRevision() != DrawnRevision_;
}

bool TMainWindow::DrawFrame() {
    if (!FrameDue()) return false;
    if (SDL_GetWindowFlags(Window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return false;
    bool fresh = false;
    if (!Surface_->Begin(fresh)) return false;

    // On a high-density screen a unit of the form covers several pixels.
    int units = 0;
    SDL_GetWindowSize(Window_, &units, nullptr);
    if (units > 0) Renderer_->SetScale(static_cast<double>(Surface_->Width()) / units);

    std::vector<scene::TRectI> damage;
    if (cairo_surface_t* direct = Surface_->Direct()) {
        // The renderer copies what changed into the window's pixels, and everything into a
        // surface it has not drawn before.
        damage = Renderer_->Render(*Form_, direct);
    } else {
        damage = Renderer_->Render(*Form_);
        if (fresh) PresentAll_ = true;
    }
    std::vector<SDL_Rect> rects;
    if (PresentAll_) {
        rects.push_back({0, 0, Surface_->Width(), Surface_->Height()});
    } else {
        rects.reserve(damage.size());
        for (const scene::TRectI& r : damage) rects.push_back({r.X, r.Y, r.Width, r.Height});
    }
    Surface_->Present(rects.data(), static_cast<int>(rects.size()), Renderer_->BackBuffer());

    DrawnRevision_ = Form_->SceneRevision();
    PresentAll_ = false;
    return !rects.empty();
}

}  // namespace app
