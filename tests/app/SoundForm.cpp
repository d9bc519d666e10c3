// A program for the sound tests: the platform with one form whose presses give cues, so that a
// test knows when each was given. The left mouse button gives the wing, the right one the
// point, the middle one the crash; Space the bottom and Enter the click. Each cue given is
// written to standard error as "cue NAME TIME", TIME in milliseconds of the monotonic clock
// (Python's time.monotonic), whether or not it is heard.
//
//   plumwick_test_sound [--mute]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/Application.h"
#include "app/sound/Sound.h"
#include "game/Binding.h"
#include "game/Cues.h"
#include "scene/Form.h"
#include "scene/Shapes.h"

namespace {

using PlumwickUnit1::TCue;

app::TSound* Sound = nullptr;

void Give(TCue cue) {
    const double now = std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    std::fprintf(stderr, "cue %s %.3f\n", PlumwickUnit1::CueName(cue).data(), now);
    Sound->Play(static_cast<binding::TCue>(cue));
}

class TCueForm : public scene::TForm {
public:
    TCueForm() {
        SetCaption("Plumwick");
        auto* field = Own(std::make_unique<scene::TRectangle>());
        field->SetAlign(scene::TAlignLayout::Client);
        field->OnMouseDown.Fn = [](scene::TObject*, scene::TMouseButton button, scene::TShiftState,
                                   float, float) {
            switch (button) {
                case scene::TMouseButton::mbLeft: Give(TCue::Wing); break;
                case scene::TMouseButton::mbRight: Give(TCue::Point); break;
                case scene::TMouseButton::mbMiddle: Give(TCue::Crash); break;
                default: break;
            }
        };
        AddObject(field);
        OnKeyDown.Fn = [](scene::TObject*, scene::TKey key) {
            if (key == scene::TKey::Space) Give(TCue::Bottom);
            if (key == scene::TKey::Enter) Give(TCue::Click);
        };
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool muted = argc > 1 && std::strcmp(argv[1], "--mute") == 0;
    app::Application.SetSound(std::make_unique<app::TSound>(muted, PlumwickUnit1::Binding().Cues));
    Sound = app::Application.Sound();
    app::Application.Initialize();
    app::Application.CreateForm([] { return std::make_unique<TCueForm>(); });
    app::Application.Run();
    return app::Application.ExitCode();
}
