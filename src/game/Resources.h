// The game's stored layouts, embedded in the program, and the creation of its form from them.
#pragma once

#include <memory>
#include <vector>

#include "game/PlumwickUnit1.h"
#include "scene/Form.h"

namespace PlumwickUnit1 {

// The full layout of the form, TPLUMWICKFORM.
scene::TLayoutResource PlumwickLayout();
// The views read over it, in order of preference: the desktop build applies the "Windows"
// view, TPLUMWICKFORM_WINDOWS, which gives the start button its 90 × 90 size.
std::vector<scene::TLayoutResource> PlumwickViews();

// Constructs the form and creates it from its layout and views: layout, view, loading
// complete, field binding, then OnCreate (FormCreate). The caller installs the timer service
// first. Throws scene::ELayoutError on a broken layout.
std::unique_ptr<TPlumwickForm> CreatePlumwickForm();

}  // namespace PlumwickUnit1
