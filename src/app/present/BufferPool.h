// The few buffers a window's frames are shown from in turn, as far as their use goes: which the
// compositor still holds, which is best to draw the next frame into, and what each one lacks of
// the latest frame. The buffers themselves are the caller's, at the same indices.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace app {

class TBufferPool {
public:
    explicit TBufferPool(int capacity) : Capacity_(capacity) {}

    // Forgets every buffer, for frames of a new size; the caller has let them go.
    void Reset(int width, int height);
    int Count() const { return static_cast<int>(Slots_.size()); }

    // The buffer to draw the next frame into: of those the compositor does not hold, the one
    // shown last, which lacks the least. When all are held, a new one at index Count() while
    // there is room (the caller makes it); -1 when there is none, and the frame waits for a
    // release.
    int Take();
    // The compositor is done with buffer `index`.
    void Release(int index);
    bool Held(int index) const { return Slots_[index].Held; }

    // What buffer `index` must have copied in to show a frame that changed `frame`: all of it
    // when new, else what changed since it was last shown. Clipped to the buffers' size.
    std::vector<SDL_Rect> Repairs(int index, const SDL_Rect* frame, int count) const;
    // Buffer `index` now shows the frame and is held until released; every other one lacks
    // what the frame changed.
    void Shown(int index, const SDL_Rect* frame, int count);

private:
    struct TSlot {
        bool Held = false;
        // Nothing of any frame has been copied in yet.
        bool Blank = true;
        // What changed since it was last shown; one box around it all past MaxStale rects.
        std::vector<SDL_Rect> Stale;
        std::uint64_t ShownAt = 0;
    };
    // Enough rectangles for a frame's usual damage; more are rare and one box covers them.
    static constexpr std::size_t MaxStale = 16;

    int Capacity_;
    int Width_ = 0, Height_ = 0;
    std::vector<TSlot> Slots_;
    std::uint64_t Shows_ = 0;
};

}  // namespace app
