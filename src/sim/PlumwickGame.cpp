#include "game/PlumwickUnit1.h"
#include "game/Resources.h"
#include "sim/Simulator.h"

namespace sim {

TGame PlumwickGame() {
    return {[] { return std::unique_ptr<scene::TForm>(PlumwickUnit1::CreatePlumwickForm()); },
            [] { return PlumwickUnit1::CourseSeed; }};
}

}  // namespace sim
