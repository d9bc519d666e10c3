// The game as its hosts take it: the windowed program and the headless driver.
#pragma once

#include "scene/GameBinding.h"

namespace PlumwickUnit1 {

scene::TGameBinding Binding();

}  // namespace PlumwickUnit1
