/*
 * Keeps for each buffer whether it is held, when it was last shown and which rectangles it has
 * missed since. A frame goes through Take, Repairs and Shown in that order: Shown empties the
 * drawn buffer's list and adds the frame's rectangles to the others, for a later Repairs to
 * return.
 */
#include "app/present/BufferPool.h"

namespace app {

void TBufferPool::Reset(int width, int height) {
    Width_ = width;
    Height_ = height;
    Slots_.clear();
}

int TBufferPool::Take() {
    int best = -1;
    for (int i = 0; i < Count(); ++i) {
        const TSlot& slot = Slots_[i];
        // With buffers shown at 5 (held), 3 and 4, the last one is taken.
        if (!slot.Held && (best < 0 || slot.ShownAt > Slots_[best].ShownAt)) best = i;
    }
    if (best >= 0 || Count() >= Capacity_) return best;
    Slots_.emplace_back();
    return Count() - 1;
}

void TBufferPool::Release(int index) { Slots_[index].Held = false; }

std::vector<SDL_Rect> TBufferPool::Repairs(int index, const SDL_Rect* frame, int count) const {
    const SDL_Rect whole{0, 0, Width_, Height_};
    const TSlot& slot = Slots_[index];
    if (slot.Blank) return {whole};
    std::vector<SDL_Rect> repairs;
    repairs.reserve(slot.Stale.size() + count);
    auto add = [&](const SDL_Rect& r) {
        SDL_Rect clipped;
        if (SDL_IntersectRect(&r, &whole, &clipped)) repairs.push_back(clipped);
    };
    for (const SDL_Rect& r : slot.Stale) add(r);
    for (int i = 0; i < count; ++i) add(frame[i]);
    return repairs;
}

void TBufferPool::Shown(int index, const SDL_Rect* frame, int count) {
    for (int i = 0; i < Count(); ++i) {
        TSlot& slot = Slots_[i];
        if (i == index) {
            slot.Held = true;
            slot.Blank = false;
            slot.Stale.clear();
            slot.ShownAt = ++Shows_;
            continue;
        }
        // A blank buffer needs no list, as Repairs returns the whole area for it.
        if (slot.Blank) continue;
        slot.Stale.insert(slot.Stale.end(), frame, frame + count);
        // 14 rectangles and 3 more make 17, so one box replaces them; it may cover too much, never
        // too little.
        if (slot.Stale.size() > MaxStale) {
            SDL_Rect box = slot.Stale.front();
            for (const SDL_Rect& r : slot.Stale) SDL_UnionRect(&box, &r, &box);
            slot.Stale.assign(1, box);
        }
    }
}

}  // namespace app
