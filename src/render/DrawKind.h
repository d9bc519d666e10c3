// What a control paints itself as, told apart once when its item is made: the painters and the
// rasteriser need to know no more of the display list than this.
#pragma once

namespace render {

enum class TDrawKind { Rectangle, Ellipse, Circle, Pie, Label, Button };

inline bool IsShape(TDrawKind k) {
    return k == TDrawKind::Rectangle || k == TDrawKind::Ellipse || k == TDrawKind::Circle ||
           k == TDrawKind::Pie;
}

inline bool HasText(TDrawKind k) { return k == TDrawKind::Label || k == TDrawKind::Button; }

}  // namespace render
