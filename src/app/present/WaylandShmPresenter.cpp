#include "app/present/WaylandShmPresenter.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace app {

namespace {

// The compositor holds one buffer while it shows it, and may hold the one before until the
// next is drawn; a third keeps frames coming while it does. The fourth covers a compositor that
// holds on longer, after which frames wait for a release.
constexpr int MaxBuffers = 4;

// Cairo's RGB24 pixel is a 32-bit word in the machine's byte order, 0x00RRGGBB; shared-memory
// formats name the bytes as they lie in memory, little end first.
constexpr std::uint32_t CairoFormat =
    SDL_BYTEORDER == SDL_LIL_ENDIAN ? WL_SHM_FORMAT_XRGB8888 : WL_SHM_FORMAT_BGRX8888;

// Where the search at the start puts the compositor's shared memory and its formats.
struct TShmGlobal {
    wl_shm* Shm = nullptr;
    std::vector<std::uint32_t>* Formats = nullptr;
};

void OnFormat(void* data, wl_shm*, std::uint32_t format) {
    static_cast<std::vector<std::uint32_t>*>(data)->push_back(format);
}
const wl_shm_listener ShmListener = {OnFormat};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* global = static_cast<TShmGlobal*>(data);
    if (global->Shm || std::strcmp(interface, wl_shm_interface.name) != 0) return;
    global->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    wl_shm_add_listener(global->Shm, &ShmListener, global->Formats);
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

void OnRelease(void* data, wl_buffer* buffer) {
    static_cast<TWaylandShmPresenter*>(data)->Released(buffer);
}
const wl_buffer_listener BufferListener = {OnRelease};

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// What SDL 2.26 does with the surface of a Wayland window made without OpenGL, as the
// protocol shows it: it makes an EGL window on it all the same but, as nothing swaps that,
// attaches no buffer of its own (it detaches whatever is attached when it shows or hides the
// window), commits it when it shows the window, and sets its buffer scale from the output, for
// a window that allows high density, also before any frame. libdecor decorates it with
// surfaces of their own around it. Each frame here sets the scale again with its buffer, so
// that a buffer and its scale always come in one commit.
// SDL also keeps a frame callback of its own on the surface and damages all of it whenever that
// fires, so about one commit per repaint of the compositor declares the whole window changed,
// whatever this presenter declares.
//
// The buffers' events come on the default queue, which SDL dispatches whenever it reads the
// connection, on the loop's own thread: a release read while the loop wakes for anything is
// handled at once, and one that comes while the loop sleeps wakes it, as every event on the
// connection does. On a queue of its own a release that SDL had read could wait undispatched
// while the loop sleeps, and with it a frame waiting for a free buffer. The search for the
// shared memory at the start runs on a queue of its own, so that it dispatches none of SDL's
// events behind SDL's back.
TWaylandShmPresenter::TWaylandShmPresenter(SDL_Window* window)
    : Window_(window), Pool_(MaxBuffers) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        throw EPresentError("not a Wayland window");
    wl_display* connection = info.info.wl.display;
    Surface_ = info.info.wl.surface;

    TShmGlobal global{nullptr, &Formats_};
    wl_event_queue* queue = wl_display_create_queue(connection);
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(connection));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), queue);
    wl_registry* registry = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    wl_registry_add_listener(registry, &RegistryListener, &global);
    // The globals, then the formats the shared memory announces once bound.
    const bool answered = wl_display_roundtrip_queue(connection, queue) >= 0 &&
                          (!global.Shm || wl_display_roundtrip_queue(connection, queue) >= 0);
    wl_registry_destroy(registry);
    // Buffers made from it inherit its queue.
    if (global.Shm) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(global.Shm), nullptr);
    wl_event_queue_destroy(queue);
    Shm_ = global.Shm;
    const char* missing =
        !answered ? "the Wayland compositor does not answer"
        : !Shm_   ? "the Wayland compositor offers no shared memory"
        : std::find(Formats_.begin(), Formats_.end(), CairoFormat) == Formats_.end()
            ? "the Wayland compositor's shared memory takes no 32-bit RGB pixels"
            : nullptr;
    if (missing) {
        if (Shm_) wl_shm_destroy(Shm_);
        throw EPresentError(missing);
    }
}

TWaylandShmPresenter::~TWaylandShmPresenter() {
    DropBuffers();
    wl_shm_destroy(Shm_);
}

void TWaylandShmPresenter::DropBuffers() {
    for (TBuffer& b : Buffers_) {
        wl_buffer_destroy(b.Buffer);
        munmap(b.Pixels, b.Size);
    }
    Buffers_.clear();
    Current_ = -1;
}

void TWaylandShmPresenter::Released(wl_buffer* buffer) {
    for (std::size_t i = 0; i < Buffers_.size(); ++i)
        if (Buffers_[i].Buffer == buffer) Pool_.Release(static_cast<int>(i));
}

TWaylandShmPresenter::TBuffer TWaylandShmPresenter::NewBuffer() const {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, Width_);
    TBuffer b;
    b.Size = static_cast<std::size_t>(stride) * Height_;
    const int fd = memfd_create("plumwick-frame", MFD_CLOEXEC);
    if (fd < 0) throw EPresentError(SystemError("cannot make a frame buffer"));
    if (ftruncate(fd, static_cast<off_t>(b.Size)) != 0) {
        const std::string message = SystemError("cannot make a frame buffer");
        close(fd);
        throw EPresentError(message);
    }
    void* pixels = mmap(nullptr, b.Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        const std::string message = SystemError("cannot map a frame buffer");
        close(fd);
        throw EPresentError(message);
    }
    b.Pixels = static_cast<unsigned char*>(pixels);
    // The compositor maps the memory through the pool; the buffer keeps it when the pool and
    // the descriptor go.
    wl_shm_pool* pool = wl_shm_create_pool(Shm_, fd, static_cast<std::int32_t>(b.Size));
    b.Buffer = wl_shm_pool_create_buffer(pool, 0, Width_, Height_, stride, CairoFormat);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b.Buffer, &BufferListener, const_cast<TWaylandShmPresenter*>(this));
    return b;
}

bool TWaylandShmPresenter::Begin(bool& fresh) {
    fresh = false;
    Current_ = -1;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(Window_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    if (w != Width_ || h != Height_) {
        // Buffers of the old size are let go even while the compositor holds them: it keeps
        // showing what it has until the next one comes.
        DropBuffers();
        Width_ = w;
        Height_ = h;
        Pool_.Reset(w, h);
        fresh = true;
    }
    const int index = Pool_.Take();
    if (index < 0) return false;
    if (index == static_cast<int>(Buffers_.size())) Buffers_.push_back(NewBuffer());
    Current_ = index;
    return true;
}

void TWaylandShmPresenter::Present(SDL_Rect* rects, int count, cairo_surface_t* source,
                                   SDL_Point sourceAt) {
    if (Current_ < 0 || !source || cairo_image_surface_get_format(source) != CAIRO_FORMAT_RGB24)
        return;
    const SDL_Rect area = SourceArea(source, sourceAt, Width_, Height_);
    const int kept = ClipRects(rects, count, area);
    if (kept == 0) return;
    // What this buffer lacks of the frame: what changed since it was last shown, and what the
    // frame changed, within the part of the window the frame covers.
    std::vector<SDL_Rect> repairs = Pool_.Repairs(Current_, rects, kept);
    repairs.resize(ClipRects(repairs.data(), static_cast<int>(repairs.size()), area));

    cairo_surface_flush(source);
    const unsigned char* from = cairo_image_surface_get_data(source);
    const int fromStride = cairo_image_surface_get_stride(source);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, Width_);
    unsigned char* to = Buffers_[Current_].Pixels;
    for (const SDL_Rect& r : repairs) {
        const unsigned char* src = from +
                                   static_cast<std::ptrdiff_t>(r.y - sourceAt.y) * fromStride +
                                   std::ptrdiff_t{r.x - sourceAt.x} * 4;
        unsigned char* dst =
            to + static_cast<std::ptrdiff_t>(r.y) * stride + std::ptrdiff_t{r.x} * 4;
        for (int row = 0; row < r.h; ++row)
            std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * stride,
                        src + static_cast<std::ptrdiff_t>(row) * fromStride,
                        static_cast<std::size_t>(r.w) * 4);
    }

    wl_surface_attach(Surface_, Buffers_[Current_].Buffer, 0, 0);
    int units = 0, unitsHigh = 0;
    SDL_GetWindowSize(Window_, &units, &unitsHigh);
    const int scale = units > 0 ? Width_ / units : 0;
    if (scale > 0 && scale * units == Width_ && scale * unitsHigh == Height_)
        wl_surface_set_buffer_scale(Surface_, scale);
    // Damage in the buffer's pixels needs the surface's fourth version; before it, damage is
    // in surface coordinates, and all of it is declared.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(Surface_)) >=
        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        for (int i = 0; i < kept; ++i)
            wl_surface_damage_buffer(Surface_, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    } else {
        wl_surface_damage(Surface_, 0, 0, INT32_MAX, INT32_MAX);
    }
    wl_surface_commit(Surface_);
    Pool_.Shown(Current_, rects, kept);
    Current_ = -1;
}

}  // namespace app
