// Input from SDL's mouse, keyboard and game controllers, as a form takes it: every mouse
// button press is a tap, the keys the scene knows are its keys, and a controller's south face
// button (A, cross) is Space. F11, Alt+Enter and Escape in fullscreen belong to the window;
// P, Pause and a controller's Start button to the program, which pauses the game.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "scene/Form.h"

namespace app {

// What a window is asked to do with itself.
enum class TWindowCommand { None, ToggleFullscreen, LeaveFullscreen, TogglePause };

// The input a mouse, key or controller button event hands the form, if any; events of other
// kinds give none. `command` is set to what the event asks of the window. `fullscreen` tells
// whether the window is fullscreen now: there Escape only leaves it. A held key's repeats are
// no new presses. `scale` is the window's coordinates per unit of the form (2 on an X11
// desktop at twice the density).
std::optional<scene::TInput> FormInputOf(const SDL_Event& event, bool fullscreen, double scale,
                                         TWindowCommand& command);

// A touch on the window: a finger put down is a press of the left button where it touched
// and its release at once, so a tap on the play field or a click of the button under it;
// lifting and moving a finger are nothing, and every other event gives nothing. `width` and
// `height` are the window's size in its coordinates, which a finger's place is a share of;
// `scale` as for FormInputOf. The mouse events SDL makes up from the same touch are left out
// by FormInputOf, so a touch never counts twice.
std::vector<scene::TInput> TouchInputsOf(const SDL_Event& event, int width, int height,
                                         double scale);

// Whether the event is the press of the mute key, M (alone, not held).
bool IsMuteKey(const SDL_Event& event);

// The volume keys: -1 for the press of `-` (the keypad's too), +1 for `+` or `=` (the key
// that holds `+` on many layouts, and the keypad's `+`), 0 for every other event; alone or
// with Shift, not held.
int VolumeKeySteps(const SDL_Event& event);

// The keys of the replay's viewer, which only a replay or the demo takes: the speed down and
// up (Down, Up; a controller's shoulders), one step while paused (period), 5 s back and
// forward (Left, Right; the d-pad's left and right), the previous and next game (Page Up,
// Page Down; the d-pad's up and down), the start (Home), and the overlay hidden and shown (H);
// on the result, the last game watched and left (R, a gamepad's Y), left by Escape too;
// and the ghost on and off (G), which the player's game takes.
enum class TViewerKey {
    None,
    Slower,
    Faster,
    Step,
    Back,
    Forward,
    PreviousGame,
    NextGame,
    Start,
    Overlay,
    Watch,
    Leave,
    Ghost
};
TViewerKey ViewerKeyOf(const SDL_Event& event);

// The game controllers in use: each opened as it is plugged in (those present at the start
// are reported as plugged in too), closed as it is pulled out.
//
// SDL reads the controllers, and learns of new ones, only when it looks at its queue, and
// offers no descriptor to wait on. So the loop watches the directory of the input devices to
// wake when one comes, and sleeps in short slices while a controller is in use, or for a
// while after a device came (SDL may learn of it a little after its node appears: udev
// announces it once its rules have run).
class TGameControllers {
public:
    // Watches `deviceDir` (Linux's /dev/input) for devices coming and going, where it exists.
    explicit TGameControllers(const char* deviceDir = "/dev/input");
    ~TGameControllers();
    TGameControllers(const TGameControllers&) = delete;
    TGameControllers& operator=(const TGameControllers&) = delete;

    // Takes SDL's controller plug events; returns whether the event was one.
    bool Handle(const SDL_Event& event);
    bool Any() const { return !Open_.empty(); }

    // Readable when a device came or went; -1 where nothing is watched.
    int DeviceFd() const { return DeviceFd_; }
    // Reads what came on DeviceFd, at `nowMs` of SDL's clock.
    void TakeDeviceChanges(Uint64 nowMs);
    // The longest the loop may sleep at `nowMs`, in milliseconds; -1: as long as it likes.
    int SleepLimitMs(Uint64 nowMs) const;

private:
    std::vector<SDL_GameController*> Open_;
    int DeviceFd_ = -1;
    Uint64 SettleUntilMs_ = 0;
};

}  // namespace app
