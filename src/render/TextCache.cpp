/*
 * Finds a control's text layout by serial, and replaces it, ending earlier references to it, when
 * its key no longer matches.
 */
#include "render/TextCache.h"

using scene::TMatrix;
using scene::TTextControl;

namespace render {

const TTextLayout& TTextCache::Get(const TTextControl& control, const TMatrix& device) {
    std::unique_ptr<TTextLayout>& layout = Entries_[control.Serial()];
    if (!layout || !KeyMatches(layout->Key(), control, device))
        layout = std::make_unique<TTextLayout>(MakeTextKey(control, device));
    return *layout;
}

}  // namespace render
