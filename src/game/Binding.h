// The game as its hosts take it: the windowed program and the headless driver.
#pragma once

#include "binding/GameBinding.h"

namespace PlumwickUnit1 {

binding::TGameBinding Binding();

}  // namespace PlumwickUnit1
