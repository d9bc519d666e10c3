// Event signatures and the handler table through which stored layouts bind events by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace scene {

class TObject;

// The side buttons (back and forward) come last.
enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbX1, mbX2 };
inline constexpr std::size_t MouseButtonCount = 5;

// Modifier and button state of a mouse event, as bits.
using TShiftState = std::uint32_t;
namespace TShift {
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;
inline constexpr TShiftState ssDouble = 1u << 6;  // the second press of a double click
}  // namespace TShift

// The keys the scene tells apart; every other key is Other.
enum class TKey { Other, Enter, Space, Escape, Left, Up, Right, Down };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, TKey Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;

// A handler as published by a form: one of the event signatures above.
using TMethod = std::variant<TNotifyEvent, TMouseEvent>;

// An event slot: the bound handler and the name it was bound by (for dumps and Clone).
template <class F>
struct TEvent {
    std::string Name;
    F Fn;
    explicit operator bool() const { return static_cast<bool>(Fn); }
};

}  // namespace scene
