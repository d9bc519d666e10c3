// Input as a form takes it, whatever it comes from: the window's mouse, keyboard and
// controllers, a recording being replayed, or a script.
#pragma once

#include "scene/Events.h"
#include "scene/Geometry.h"

namespace scene {

struct TInput {
    // The pointer moved; a mouse button went down or up; a key went down.
    enum class TKind { Move, Press, Release, Key };
    TKind Kind = TKind::Move;
    // Where the pointer is, in the form's client units (Move, Press, Release).
    TPointF Point;
    TMouseButton Button = TMouseButton::mbLeft;
    // The modifiers and the buttons held once the event has happened, and for a press whether
    // it is the second of a double click.
    TShiftState Shift = 0;
    TKey Key = TKey::Other;
};

// The bit of the shift state that says `button` is held; the side buttons have none.
constexpr TShiftState ButtonShift(TMouseButton button) {
    switch (button) {
        case TMouseButton::mbLeft: return TShift::ssLeft;
        case TMouseButton::mbRight: return TShift::ssRight;
        case TMouseButton::mbMiddle: return TShift::ssMiddle;
        case TMouseButton::mbX1:
        case TMouseButton::mbX2: return 0;
    }
    return 0;
}

}  // namespace scene
