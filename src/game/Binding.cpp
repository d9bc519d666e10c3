/*
 * Fills the host's table of callbacks with ones that read and drive this game's form, so a host
 * needs only the general form type.
 */
#include "game/Binding.h"

#include <utility>

#include "game/Autopilot.h"
#include "game/Icon.h"
#include "game/Resources.h"
#include "game/Sounds.h"

namespace PlumwickUnit1 {

namespace {

// The cast is unchecked: the form must be one that MakeForm made.
const TPlumwickForm& Game(const scene::TForm& form) {
    return static_cast<const TPlumwickForm&>(form);
}

}  // namespace

binding::TGameBinding Binding() {
    binding::TGameBinding game;
    game.MakeForm = [](binding::TCueSink cues) -> std::unique_ptr<scene::TForm> {
        auto form = CreatePlumwickForm();
        form->Cues = std::move(cues);
        return form;
    };
    // The generator's state is one variable shared by all forms, so a host playing two games has
    // to swap it between them.
    game.CourseSeed = [] { return CourseSeed; };
    game.SetCourseSeed = [](std::uint32_t seed) { CourseSeed = seed; };
    game.State = [](const scene::TForm& form) {
        const TPlumwickForm& f = Game(form);
        // The wing beat is the game's tick: it starts with the first tap.
        const bool over = f.StartButton1->Visible();
        // The tags hold the figures: a game ending at 7 over a best of 5 reads as score 7, best 7.
        return binding::TGameState{f.StartButton1->Tag(), f.LayoutWorld->Tag(), over,
                                   !over && f.FloatAnimationFlugelShlag->Running()};
    };
    game.Piece = [](const scene::TForm& form) -> const scene::TControl* {
        return Game(form).LayoutBird;
    };
    game.Autopilot = [](const scene::TForm& form) { return AutopilotPress(Game(form)); };
    game.AutopilotTap = [](const scene::TForm& form) { return AutopilotTapPoint(Game(form)); };
    game.Cues = CueSounds();
    game.PaintIcon = &PaintIcon;
    return game;
}

}  // namespace PlumwickUnit1
