// Sprites kept from frame to frame, one per control.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/Sprite.h"

namespace render {

// Sprites kept from frame to frame, one per control, reused while the control paints the same
// pixels at the same offset from the pixel grid.
class TSpriteCache {
public:
    const TSprite& Get(const TDrawItem& item, std::size_t& painted);
    // The sprite of the item's text, reused while the layout, its colour, its opacity and its
    // offset from the pixel grid hold.
    const TRowImage& GetText(const TDrawItem& item, std::size_t& painted);
    // Keeps the sprites of these controls and drops all others.
    void Keep(const TDisplayList& items);
    void Clear() { Entries_.clear(); }

private:
    struct TEntry {
        TDrawItem Item;  // as it stood when the sprite was painted
        TSprite Sprite;
        TDrawItem TextItem;  // as it stood when the text's sprite was painted
        std::uint64_t TextSerial = 0;
        TRowImage TextSprite;
        std::uint64_t Seen = 0;  // the last call of Keep that named the control
    };
    std::unordered_map<const scene::TControl*, TEntry> Entries_;
    std::uint64_t Generation_ = 0;
    TSpritePainter Painter_;
};

}  // namespace render
