// A player that needs no one: it keeps the bird in the gaps and plays on whenever a game ends.
// The soak, the fuzz targets and the program's demo let it play.
#pragma once

#include <optional>

#include "game/PlumwickUnit1.h"

namespace PlumwickUnit1 {

// Where to press next, before the clock's next step, or nothing: the middle of the result
// button while it shows; a point of the play field (left of the bird) when the bird's middle
// has sunk 50 units below the middle of the next gap and no climb is under way. One tap lifts
// the bird about 95 units before it tips over, so the climb ends well inside the gap.
std::optional<scene::TPointF> AutopilotPress(const TPlumwickForm& form);

// A point of the play field to tap at, away from the bird.
scene::TPointF AutopilotTapPoint(const TPlumwickForm& form);

}  // namespace PlumwickUnit1
