#include "render/SpriteCache.h"

namespace render {

const TSprite& TSpriteCache::Get(const TDrawItem& item, std::size_t& painted) {
    TEntry& e = Entries_[item.Control];
    const bool same = e.Sprite.Valid() && e.Item.Revision == item.Revision && e.Item.Kind == item.Kind &&
                      e.Item.Covered == item.Covered &&
                      e.Item.Opacity == item.Opacity &&
                      e.Item.SpriteBox.Width() == item.SpriteBox.Width() &&
                      e.Item.SpriteBox.Height() == item.SpriteBox.Height() &&
                      e.Item.SpriteMatrix == item.SpriteMatrix;
    if (!same) {
        e.Item = item;
        e.Sprite = Painter_.Paint(item);
        ++painted;
    }
    return e.Sprite;
}

const TRowImage& TSpriteCache::GetText(const TDrawItem& item, std::size_t& painted) {
    TEntry& e = Entries_[item.Control];
    // The layout's serial stands for its text, font, colour and linear transform.
    const bool same = e.TextSprite.Surface() && e.TextSerial == item.Text->Serial() &&
                      e.TextItem.Opacity == item.Opacity &&
                      e.TextItem.TextBox.Width() == item.TextBox.Width() &&
                      e.TextItem.TextBox.Height() == item.TextBox.Height() &&
                      e.TextItem.TextMatrix == item.TextMatrix;
    if (!same) {
        e.TextItem = item;
        e.TextSerial = item.Text->Serial();
        e.TextSprite = TRowImage(TSpritePainter::PaintText(item).get());
        ++painted;
    }
    return e.TextSprite;
}

void TSpriteCache::Keep(const TDisplayList& items) {
    ++Generation_;
    for (const TDrawItem& item : items)
        if (auto it = Entries_.find(item.Control); it != Entries_.end()) it->second.Seen = Generation_;
    std::erase_if(Entries_, [this](const auto& e) { return e.second.Seen != Generation_; });
}

}  // namespace render
