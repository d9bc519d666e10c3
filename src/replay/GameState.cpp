#include "replay/GameState.h"

#include "game/PlumwickUnit1.h"

namespace replay {

TGameState PlumwickState(const scene::TForm& form) {
    const auto& f = static_cast<const PlumwickUnit1::TPlumwickForm&>(form);
    return {f.StartButton1->Tag(), f.LayoutWorld->Tag(), f.StartButton1->Visible()};
}

}  // namespace replay
