// Text layouts kept from frame to frame.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "render/TextLayout.h"

namespace render {

// Text layouts kept from frame to frame, one per text control (known by its serial), reused
// while the key holds.
class TTextCache {
public:
    // The layout for `control` at `device`, made anew only when its key changed.
    const TTextLayout& Get(const scene::TTextControl& control, const scene::TMatrix& device);
    // Drops the layout of the control with this serial.
    void Forget(std::uint64_t serial) { Entries_.erase(serial); }
    void Clear() { Entries_.clear(); }
    std::size_t Size() const { return Entries_.size(); }

private:
    std::unordered_map<std::uint64_t, std::unique_ptr<TTextLayout>> Entries_;
};

}  // namespace render
