// Frames shown on a Wayland window from the program's own shared-memory buffers, attached to
// the window's surface in device pixels: only the damaged rectangles are copied in and declared
// to the compositor, and a buffer is drawn into again only once the compositor has released it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/present/BufferPool.h"
#include "app/present/Presenter.h"

struct wl_buffer;
struct wl_shm;
struct wl_surface;

namespace app {

class TWaylandShmPresenter final : public IPresenter {
public:
    // Binds the compositor's shared memory for `window`, a window of SDL's Wayland driver made
    // without OpenGL; throws EPresentError when the compositor offers none in Cairo's layout.
    explicit TWaylandShmPresenter(SDL_Window* window);
    ~TWaylandShmPresenter() override;
    TWaylandShmPresenter(const TWaylandShmPresenter&) = delete;
    TWaylandShmPresenter& operator=(const TWaylandShmPresenter&) = delete;

    // False also while the compositor holds every buffer: the frame waits for a release, whose
    // event wakes the loop. Throws EPresentError when a buffer cannot be made.
    bool Begin(bool& fresh) override;
    cairo_surface_t* Direct() const override { return nullptr; }
    int Width() const override { return Width_; }
    int Height() const override { return Height_; }
    const char* Kind() const override { return "shared memory buffers"; }
    void Present(SDL_Rect* rects, int count, cairo_surface_t* source, SDL_Point sourceAt) override;

    // Called by the buffers' listener.
    void Released(wl_buffer* buffer);

private:
    struct TBuffer {
        wl_buffer* Buffer = nullptr;
        unsigned char* Pixels = nullptr;
        std::size_t Size = 0;
    };
    TBuffer NewBuffer() const;
    void DropBuffers();

    SDL_Window* Window_;
    wl_surface* Surface_ = nullptr;
    wl_shm* Shm_ = nullptr;
    // The pixel formats the shared memory takes, as it announced them once bound.
    std::vector<std::uint32_t> Formats_;
    int Width_ = 0, Height_ = 0;
    TBufferPool Pool_;
    std::vector<TBuffer> Buffers_;
    // The buffer Begin chose for the frame, or -1.
    int Current_ = -1;
};

}  // namespace app
