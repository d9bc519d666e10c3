#include "game/Binding.h"

#include <utility>

#include "game/Autopilot.h"
#include "game/Icon.h"
#include "game/Resources.h"
#include "game/Sounds.h"

namespace PlumwickUnit1 {

namespace {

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
    game.CourseSeed = [] { return CourseSeed; };
    game.State = [](const scene::TForm& form) {
        const TPlumwickForm& f = Game(form);
        return binding::TGameState{f.StartButton1->Tag(), f.LayoutWorld->Tag(),
                                   f.StartButton1->Visible()};
    };
    game.Autopilot = [](const scene::TForm& form) { return AutopilotPress(Game(form)); };
    game.AutopilotTap = [](const scene::TForm& form) { return AutopilotTapPoint(Game(form)); };
    game.Cues = CueSounds();
    game.PaintIcon = &PaintIcon;
    return game;
}

}  // namespace PlumwickUnit1
