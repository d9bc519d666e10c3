/*
 * Finds a control's sprites by serial and paints them again when the stored inputs differ, adding
 * one to the caller's count each time. Shape and text share an entry but are compared separately,
 * so new text leaves the shape's sprite alone. Get does not compare colours or a button's hover
 * state, so Repainted must come before the next Get when those change.
 */
#include "render/SpriteCache.h"

namespace render {

const TSprite& TSpriteCache::Get(const TDrawItem& item, const TItemState& state,
                                 std::size_t& painted) {
    TEntry& e = Entries_[item.Serial];
    // Position is left out: moving from 10.25 to 15.25 keeps the matrix and the sprite, while
    // moving to 12.75 changes the fraction and repaints.
    const bool same = e.Sprite.Valid() && e.Kind == item.Kind && e.State.Covered == state.Covered &&
                      e.Opacity == item.Opacity &&
                      e.State.SpriteBox.Width() == state.SpriteBox.Width() &&
                      e.State.SpriteBox.Height() == state.SpriteBox.Height() &&
                      e.State.SpriteMatrix == state.SpriteMatrix;
    if (!same) {
        e.Kind = item.Kind;
        e.Opacity = item.Opacity;
        e.State = state;
        e.Sprite = Painter_.Paint(item, state);
        ++painted;
    }
    return e.Sprite;
}

const TRowImage& TSpriteCache::GetText(const TDrawItem& item, const TItemState& state,
                                       std::size_t& painted) {
    TEntry& e = Entries_[item.Serial];
    // The layout's serial stands for its text, font, colour and linear transform.
    const bool same = e.TextSprite.Surface() && e.TextSerial == item.Text->Serial() &&
                      e.TextOpacity == item.Opacity &&
                      e.TextState.TextBox.Width() == state.TextBox.Width() &&
                      e.TextState.TextBox.Height() == state.TextBox.Height() &&
                      e.TextState.TextMatrix == state.TextMatrix;
    if (!same) {
        e.TextSerial = item.Text->Serial();
        e.TextOpacity = item.Opacity;
        e.TextState = state;
        e.TextSprite = TRowImage(TSpritePainter::PaintText(item, state).get());
        ++painted;
    }
    return e.TextSprite;
}

// Looks up without inserting, so an unknown serial adds no entry. The text's sprite stays.
void TSpriteCache::Repainted(std::uint64_t serial) {
    if (const auto it = Entries_.find(serial); it != Entries_.end()) it->second.Sprite = {};
}

}  // namespace render
