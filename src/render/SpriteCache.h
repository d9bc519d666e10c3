// Sprites kept from frame to frame, one per control.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/Sprite.h"

namespace render {

// Sprites kept from frame to frame, one per control, reused while the control paints the same
// pixels at the same offset from the pixel grid. Whoever keeps the display list tells it which
// controls changed their own paint and which left. Controls are known by their serials.
class TSpriteCache {
public:
    // The sprite of the item's shape or face, reused until the control's paint changes or it
    // is drawn at another opacity or offset from the pixel grid.
    const TSprite& Get(const TDrawItem& item, const TItemState& state, std::size_t& painted);
    // The sprite of the item's text, reused while the layout, its colour, its opacity and its
    // offset from the pixel grid hold.
    const TRowImage& GetText(const TDrawItem& item, const TItemState& state, std::size_t& painted);
    // The control's shape or face changed: its sprite is painted again when next asked for.
    void Repainted(std::uint64_t serial);
    // The control left the display list: its sprites go.
    void Forget(std::uint64_t serial) { Entries_.erase(serial); }
    void Clear() { Entries_.clear(); }

private:
    struct TEntry {
        // The item and its state as they stood when the sprite was painted.
        TDrawKind Kind = TDrawKind::Rectangle;
        double Opacity = 0;
        TItemState State;
        TSprite Sprite;
        // The same for the text's sprite.
        std::uint64_t TextSerial = 0;
        double TextOpacity = 0;
        TItemState TextState;
        TRowImage TextSprite;
    };
    std::unordered_map<std::uint64_t, TEntry> Entries_;
    TSpritePainter Painter_;
};

}  // namespace render
