#include "render/TextCache.h"

using scene::TMatrix;
using scene::TTextControl;

namespace render {

const TTextLayout& TTextCache::Get(const TTextControl& control, const TMatrix& device) {
    TEntry& e = Entries_[&control];
    e.Used = true;
    if (!e.Layout || !KeyMatches(e.Layout->Key(), control, device)) e.Layout = std::make_unique<TTextLayout>(MakeTextKey(control, device));
    return *e.Layout;
}

void TTextCache::EndFrame() {
    for (auto it = Entries_.begin(); it != Entries_.end();) {
        if (!it->second.Used) {
            it = Entries_.erase(it);
        } else {
            it->second.Used = false;
            ++it;
        }
    }
}

}  // namespace render
