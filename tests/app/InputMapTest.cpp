// Input as the window hands it to a form: synthetic SDL events of the mouse, the keyboard and
// a game controller delivered to the real game form, and the keys the window keeps for itself.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/InputMap.h"
#include "support/GameFixture.h"
#include "support/TempPath.h"

namespace {

using app::TWindowCommand;

// An event handed over as the window hands it: its input, if any, delivered to the form.
TWindowCommand DeliverEvent(scene::TForm& form, const SDL_Event& e, bool fullscreen) {
    TWindowCommand command = TWindowCommand::None;
    if (const auto input = app::FormInputOf(e, fullscreen, 1, command)) form.Deliver(*input);
    return command;
}

SDL_Event Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Mouse(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event ControllerButton(Uint8 button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = button;
    e.cbutton.state = SDL_PRESSED;
    return e;
}

class InputMapTest : public gametest::GameFixture {
protected:
    TWindowCommand Deliver(const SDL_Event& e, bool fullscreen = false) {
        return DeliverEvent(*Form, e, fullscreen);
    }
    // Plays a game to its end with one tap of `start`.
    void PlayToTheEnd(const SDL_Event& start) {
        Recreate();
        Deliver(start);
        ASSERT_TRUE(Running());
        ASSERT_TRUE(StepUntilOver());
    }
};

// Every press of a mouse button starts the game, the side buttons too.
TEST_F(InputMapTest, EveryMouseButtonTaps) {
    for (Uint8 button :
         {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
        SCOPED_TRACE(static_cast<int>(button));
        Recreate();
        Deliver(Mouse(SDL_MOUSEBUTTONDOWN, button, 100, 300));
        EXPECT_TRUE(Running());
        EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
        Deliver(Mouse(SDL_MOUSEBUTTONUP, button, 100, 300));
    }
}

// One press of a key, one tap: the repeats of a held Space or Up are not presses.
TEST_F(InputMapTest, HeldKeyTapsOnce) {
    for (SDL_Keycode sym : {SDLK_SPACE, SDLK_UP}) {
        SCOPED_TRACE(sym);
        Recreate();
        Deliver(Key(sym, KMOD_NONE, 1));
        EXPECT_FALSE(Running()) << "a repeat without its press";
        Deliver(Key(sym));
        ASSERT_TRUE(Running());
        Step(5);
        const float target = Form->FloatAnimationFliegen->StopValue();
        Form->LayoutBird->SetRotationAngle(40);
        for (int i = 0; i < 3; ++i) Deliver(Key(sym, KMOD_NONE, 1));
        EXPECT_EQ(Form->LayoutBird->RotationAngle(), 40);
        EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), target);
        Deliver(Key(sym));
        EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10) << "a new press taps";
    }
}

// Keys that are no tap: other keys, shortcuts with Ctrl, Alt or the system key, and the
// window's own keys.
TEST_F(InputMapTest, OtherKeysAndShortcutsDoNotTap) {
    const SDL_Event keys[] = {
        Key(SDLK_RETURN),
        Key(SDLK_KP_ENTER),
        Key(SDLK_DOWN),
        Key(SDLK_LEFT),
        Key(SDLK_RIGHT),
        Key(SDLK_ESCAPE),
        Key(SDLK_a),
        Key(SDLK_F11),
        Key(SDLK_SPACE, KMOD_LCTRL),
        Key(SDLK_SPACE, KMOD_LALT),
        Key(SDLK_UP, KMOD_RGUI),
        Key(SDLK_RETURN, KMOD_LALT),
    };
    for (const SDL_Event& e : keys) Deliver(e);
    EXPECT_FALSE(Running());
    Deliver(Key(SDLK_SPACE, KMOD_LSHIFT | KMOD_NUM));
    EXPECT_TRUE(Running()) << "Shift and the lock keys change no key";
}

// Once the result has stood half a second, Enter, keypad Enter, Space and the controller's A
// click it; Up does not.
TEST_F(InputMapTest, ResultButtonClicksOnEnterSpaceAndControllerA) {
    const SDL_Event clicks[] = {Key(SDLK_RETURN), Key(SDLK_KP_ENTER), Key(SDLK_SPACE),
                                ControllerButton(SDL_CONTROLLER_BUTTON_A)};
    for (const SDL_Event& click : clicks) {
        SCOPED_TRACE(click.type == SDL_KEYDOWN ? click.key.keysym.sym : -1);
        PlayToTheEnd(Key(SDLK_UP));
        Deliver(Key(SDLK_UP));
        Deliver(Key(click.type == SDL_KEYDOWN ? click.key.keysym.sym : SDLK_SPACE, 0, 1));
        Deliver(ControllerButton(SDL_CONTROLLER_BUTTON_B));
        Deliver(click);
        ASSERT_TRUE(Over()) << "no click too soon, by Up, a repeat or another button";
        Timers.Advance(500);
        Deliver(Key(SDLK_UP));
        Deliver(Key(click.type == SDL_KEYDOWN ? click.key.keysym.sym : SDLK_SPACE, 0, 1));
        Deliver(ControllerButton(SDL_CONTROLLER_BUTTON_B));
        ASSERT_TRUE(Over());
        Deliver(click);
        EXPECT_FALSE(Over());
        EXPECT_FALSE(Running()) << "the next game waits";
    }
}

SDL_Event Finger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.fingerId = 1;
    return e;
}

// A touch as SDL hands it, its finger's event first and then the mouse events it makes up
// from the same touch: each finger put down is one tap, where it touched (a window of
// 1280 x 960 at 2x here), and a finger put down on the result clicks it.
TEST_F(InputMapTest, ATouchIsOneTapAndClicksTheResult) {
    auto touch = [this](float x, float y) {
        for (const scene::TInput& input :
             app::TouchInputsOf(Finger(SDL_FINGERDOWN, x, y), 1280, 960, 2))
            Form->Deliver(input);
        SDL_Event emulated = Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, static_cast<int>(x * 1280),
                                   static_cast<int>(y * 960));
        emulated.button.which = SDL_TOUCH_MOUSEID;
        Deliver(emulated);
        emulated.type = SDL_MOUSEBUTTONUP;
        Deliver(emulated);
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.which = SDL_TOUCH_MOUSEID;
        Deliver(motion);
        Deliver(Finger(SDL_FINGERMOTION, x, y));
        Deliver(Finger(SDL_FINGERUP, x, y));
    };
    for (const Uint32 type : {SDL_FINGERUP, SDL_FINGERMOTION})
        EXPECT_TRUE(app::TouchInputsOf(Finger(type, 0.5f, 0.5f), 1280, 960, 2).empty());
    const std::vector<scene::TInput> inputs =
        app::TouchInputsOf(Finger(SDL_FINGERDOWN, 0.25f, 0.5f), 1280, 960, 2);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].Kind, scene::TInput::TKind::Press);
    EXPECT_EQ(inputs[1].Kind, scene::TInput::TKind::Release);
    for (const scene::TInput& input : inputs) {
        EXPECT_EQ(input.Button, scene::TMouseButton::mbLeft);
        EXPECT_FLOAT_EQ(input.Point.X, 160);
        EXPECT_FLOAT_EQ(input.Point.Y, 240);
    }

    // The game's cues count the taps.
    int taps = 0;
    Form->Cues = [&taps](binding::TCue cue) {
        if (cue == static_cast<binding::TCue>(PlumwickUnit1::TCue::Wing)) ++taps;
    };
    touch(0.15f, 0.6f);
    ASSERT_TRUE(Running());
    EXPECT_EQ(taps, 1);
    Step(5);
    touch(0.15f, 0.6f);
    EXPECT_EQ(taps, 2);
    Deliver(Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 300));
    Deliver(Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 300));
    EXPECT_EQ(taps, 3) << "a real mouse still taps";

    ASSERT_TRUE(StepUntilOver());
    const scene::TRectF button = Form->StartButton1->AbsoluteRect();
    touch((button.Left + button.Right) / 2 / 640, (button.Top + button.Bottom) / 2 / 480);
    EXPECT_FALSE(Over()) << "a touch on the result clicks it";
    EXPECT_FALSE(Running()) << "and taps nothing: the next game waits";
}

// The controller's south face button taps; its other buttons do nothing.
TEST_F(InputMapTest, ControllerATapsAndOtherButtonsDoNot) {
    for (Uint8 button : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                         SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_DPAD_UP}) {
        Deliver(ControllerButton(button));
        EXPECT_FALSE(Running()) << static_cast<int>(button);
    }
    SDL_Event release = ControllerButton(SDL_CONTROLLER_BUTTON_A);
    release.type = SDL_CONTROLLERBUTTONUP;
    release.cbutton.state = SDL_RELEASED;
    Deliver(release);
    EXPECT_FALSE(Running()) << "a release is no press";
    Deliver(ControllerButton(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(Running());
}

// F11 and Alt+Enter toggle fullscreen, Escape leaves it; P and Pause pause; none of them reaches
// the form then. Escape in a window is the form's key, and Ctrl+P the desktop's.
TEST(InputMapWindowKeys, FullscreenKeysBelongToTheWindow) {
    const struct {
        SDL_Event Event;
        bool Fullscreen;
        TWindowCommand Command;
        std::vector<scene::TKey> Delivered;
    } rows[] = {
        {Key(SDLK_F11), false, TWindowCommand::ToggleFullscreen, {}},
        {Key(SDLK_F11), true, TWindowCommand::ToggleFullscreen, {}},
        {Key(SDLK_F11, KMOD_LSHIFT), false, TWindowCommand::ToggleFullscreen, {}},
        {Key(SDLK_F11, KMOD_LCTRL), false, TWindowCommand::None, {scene::TKey::Other}},
        {Key(SDLK_F11, KMOD_NONE, 1), true, TWindowCommand::None, {}},
        {Key(SDLK_RETURN, KMOD_LALT), false, TWindowCommand::ToggleFullscreen, {}},
        {Key(SDLK_KP_ENTER, KMOD_RALT), true, TWindowCommand::ToggleFullscreen, {}},
        {Key(SDLK_RETURN, KMOD_LALT, 1), false, TWindowCommand::None, {}},
        {Key(SDLK_RETURN), true, TWindowCommand::None, {scene::TKey::Enter}},
        {Key(SDLK_ESCAPE), true, TWindowCommand::LeaveFullscreen, {}},
        {Key(SDLK_ESCAPE), false, TWindowCommand::None, {scene::TKey::Escape}},
        {Key(SDLK_ESCAPE, KMOD_NONE, 1), true, TWindowCommand::None, {}},
        {Key(SDLK_p), false, TWindowCommand::TogglePause, {}},
        {Key(SDLK_p, KMOD_LSHIFT), true, TWindowCommand::TogglePause, {}},
        {Key(SDLK_PAUSE), false, TWindowCommand::TogglePause, {}},
        {Key(SDLK_PAUSE, KMOD_LCTRL), false, TWindowCommand::TogglePause, {}},
        {Key(SDLK_p, KMOD_LCTRL), false, TWindowCommand::None, {scene::TKey::Other}},
        {Key(SDLK_p, KMOD_NONE, 1), false, TWindowCommand::None, {}},
        {ControllerButton(SDL_CONTROLLER_BUTTON_START), false, TWindowCommand::TogglePause, {}},
        {ControllerButton(SDL_CONTROLLER_BUTTON_BACK), false, TWindowCommand::None, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.Event.key.keysym.sym << " mod " << row.Event.key.keysym.mod
                     << " repeat " << int(row.Event.key.repeat) << " fullscreen "
                     << row.Fullscreen);
        scene::TForm form;
        std::vector<scene::TKey> delivered;
        form.OnKeyDown.Fn = [&](scene::TObject*, scene::TKey key) { delivered.push_back(key); };
        EXPECT_EQ(DeliverEvent(form, row.Event, row.Fullscreen), row.Command);
        EXPECT_EQ(delivered, row.Delivered);
    }
}

// A device coming wakes the loop, and the loop then looks at SDL's queue in short slices for
// a while; with no device and no controller it sleeps as long as it likes.
TEST(InputMapControllers, ADeviceComingWakesTheLoopForAWhile) {
    namespace fs = std::filesystem;
    const fs::path dir = support::TempPath("input-devices");
    fs::remove_all(dir);
    fs::create_directories(dir);
    app::TGameControllers controllers(dir.c_str());
    ASSERT_GE(controllers.DeviceFd(), 0);
    auto readable = [&] {
        pollfd p{controllers.DeviceFd(), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    controllers.TakeDeviceChanges(1000);
    EXPECT_EQ(controllers.SleepLimitMs(1000), -1);

    std::ofstream(dir / "event7").put('x');
    EXPECT_TRUE(readable());
    controllers.TakeDeviceChanges(1000);
    EXPECT_FALSE(readable()) << "everything that came was read";
    const int slice = controllers.SleepLimitMs(1500);
    EXPECT_GT(slice, 0);
    EXPECT_LE(slice, 10);
    EXPECT_EQ(controllers.SleepLimitMs(1000 + 60000), -1) << "the slices end";
    fs::remove_all(dir);

    app::TGameControllers unwatched((dir / "missing").c_str());
    EXPECT_EQ(unwatched.DeviceFd(), -1);
    EXPECT_EQ(unwatched.SleepLimitMs(0), -1);
}

}  // namespace
