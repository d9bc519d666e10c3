/*
 * Wraps the game's functions in callbacks that take the base scene::TForm, so hosts need not know
 * the form's own type.
 */
#include "game/Binding.h"

#include <utility>

#include "game/Autopilot.h"
#include "game/Resources.h"

namespace PlumwickUnit1 {

namespace {

// The cast is unchecked: the form must be a TPlumwickForm, as MakeForm creates.
const TPlumwickForm& Game(const scene::TForm& form) {
    return static_cast<const TPlumwickForm&>(form);
}

}  // namespace

scene::TGameBinding Binding() {
    scene::TGameBinding binding;
    binding.MakeForm = [](scene::TGameEvents events) -> std::unique_ptr<scene::TForm> {
        auto form = CreatePlumwickForm();
        form->Events = std::move(events);
        return form;
    };
    binding.CourseSeed = [] { return CourseSeed; };
    binding.State = [](const scene::TForm& form) {
        const TPlumwickForm& f = Game(form);
        // The button's tag holds the current score and the field's tag the best one, which
        // GameOver raises.
        return scene::TGameState{f.StartButton1->Tag(), f.LayoutWorld->Tag(),
                                 f.StartButton1->Visible()};
    };
    binding.Autopilot = [](const scene::TForm& form) { return AutopilotPress(Game(form)); };
    binding.AutopilotTap = [](const scene::TForm& form) { return AutopilotTapPoint(Game(form)); };
    return binding;
}

}  // namespace PlumwickUnit1
