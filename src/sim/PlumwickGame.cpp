/*
 * Bundles what the simulator needs to run Plumwick: a form factory, the course seed and the state
 * function.
 */
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"
#include "replay/GameState.h"
#include "sim/Simulator.h"

namespace sim {

TGame PlumwickGame() {
    return {[] { return std::unique_ptr<scene::TForm>(PlumwickUnit1::CreatePlumwickForm()); },
            [] { return PlumwickUnit1::CourseSeed; }, replay::PlumwickState};
}

}  // namespace sim
