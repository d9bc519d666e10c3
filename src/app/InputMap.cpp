#include "app/InputMap.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace app {

namespace {

// The scene's name of an SDL key; a key pressed with Ctrl, Alt or the system key is a
// shortcut of the desktop, not a key of the scene.
scene::TKey SceneKey(const SDL_Keysym& key) {
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return scene::TKey::Other;
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return scene::TKey::Enter;
        case SDLK_SPACE: return scene::TKey::Space;
        case SDLK_ESCAPE: return scene::TKey::Escape;
        case SDLK_LEFT: return scene::TKey::Left;
        case SDLK_UP: return scene::TKey::Up;
        case SDLK_RIGHT: return scene::TKey::Right;
        case SDLK_DOWN: return scene::TKey::Down;
        default: return scene::TKey::Other;
    }
}

// The longest sleep of the loop while a controller is in use: a press waits no longer than
// a step of the game's clock.
constexpr int ControllerSliceMs = 10;
// How long after a device came the loop keeps looking for SDL to report it.
constexpr Uint64 DeviceSettleMs = 3000;

scene::TShiftState ShiftState(Uint32 buttons, Uint8 clicks) {
    scene::TShiftState shift = 0;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) shift |= scene::TShift::ssShift;
    if (mod & KMOD_ALT) shift |= scene::TShift::ssAlt;
    if (mod & KMOD_CTRL) shift |= scene::TShift::ssCtrl;
    if (buttons & SDL_BUTTON_LMASK) shift |= scene::TShift::ssLeft;
    if (buttons & SDL_BUTTON_RMASK) shift |= scene::TShift::ssRight;
    if (buttons & SDL_BUTTON_MMASK) shift |= scene::TShift::ssMiddle;
    // SDL counts on (3, 4, ...) through a fast series of presses, where the desktop's own
    // double click pairs them up: every second press of a series is the double click.
    if (clicks >= 2 && clicks % 2 == 0) shift |= scene::TShift::ssDouble;
    return shift;
}

std::optional<scene::TMouseButton> SceneButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return scene::TMouseButton::mbLeft;
        case SDL_BUTTON_RIGHT: return scene::TMouseButton::mbRight;
        case SDL_BUTTON_MIDDLE: return scene::TMouseButton::mbMiddle;
        case SDL_BUTTON_X1: return scene::TMouseButton::mbX1;
        case SDL_BUTTON_X2: return scene::TMouseButton::mbX2;
        default: return std::nullopt;
    }
}

// A window coordinate in the form's units.
float UnitsOf(Sint32 coordinate, double scale) { return static_cast<float>(coordinate / scale); }

scene::TInput MouseButton(const SDL_MouseButtonEvent& e, bool down, double scale) {
    scene::TInput input;
    input.Kind = down ? scene::TInput::TKind::Press : scene::TInput::TKind::Release;
    input.Button = *SceneButton(e.button);
    // The queue may lag behind the device, so the state is corrected for this event's button.
    const Uint32 mask = SDL_BUTTON(e.button);
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    buttons = down ? (buttons | mask) : (buttons & ~mask);
    input.Shift = ShiftState(buttons, e.clicks);
    input.Point = {UnitsOf(e.x, scale), UnitsOf(e.y, scale)};
    return input;
}

bool IsEnter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

scene::TInput KeyInput(scene::TKey key) {
    scene::TInput input;
    input.Kind = scene::TInput::TKind::Key;
    input.Key = key;
    return input;
}

std::optional<scene::TInput> KeyDown(const SDL_KeyboardEvent& e, bool fullscreen,
                                     TWindowCommand& command) {
    if (e.repeat) return std::nullopt;
    if (e.keysym.sym == SDLK_F11 && !(e.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
        command = TWindowCommand::ToggleFullscreen;
        return std::nullopt;
    }
    if (IsEnter(e.keysym.sym) && (e.keysym.mod & KMOD_ALT) &&
        !(e.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
        command = TWindowCommand::ToggleFullscreen;
        return std::nullopt;
    }
    if (e.keysym.sym == SDLK_PAUSE ||
        (e.keysym.sym == SDLK_p && !(e.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))) {
        command = TWindowCommand::TogglePause;
        return std::nullopt;
    }
    const scene::TKey key = SceneKey(e.keysym);
    if (key == scene::TKey::Escape && fullscreen) {
        command = TWindowCommand::LeaveFullscreen;
        return std::nullopt;
    }
    return KeyInput(key);
}

}  // namespace

bool IsMuteKey(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_m &&
           !(event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI));
}

int VolumeKeySteps(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat ||
        (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
        return 0;
    switch (event.key.keysym.sym) {
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return -1;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: return 1;
        default: return 0;
    }
}

// The viewer's keys, kept apart from the game's.
TViewerKey ViewerKeyOf(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (event.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return TViewerKey::Slower;
            case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return TViewerKey::Faster;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return TViewerKey::Back;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return TViewerKey::Forward;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: return TViewerKey::PreviousGame;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return TViewerKey::NextGame;
            case SDL_CONTROLLER_BUTTON_Y: return TViewerKey::Watch;
            default: return TViewerKey::None;
        }
    }
    if (event.type != SDL_KEYDOWN || (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
        return TViewerKey::None;
    // A held key repeats its seek and its step, not its speed or the overlay.
    const bool repeat = event.key.repeat != 0;
    switch (event.key.keysym.sym) {
        case SDLK_DOWN: return repeat ? TViewerKey::None : TViewerKey::Slower;
        case SDLK_UP: return repeat ? TViewerKey::None : TViewerKey::Faster;
        case SDLK_PERIOD: return TViewerKey::Step;
        case SDLK_LEFT: return TViewerKey::Back;
        case SDLK_RIGHT: return TViewerKey::Forward;
        case SDLK_PAGEUP: return TViewerKey::PreviousGame;
        case SDLK_PAGEDOWN: return TViewerKey::NextGame;
        case SDLK_HOME: return repeat ? TViewerKey::None : TViewerKey::Start;
        case SDLK_h: return repeat ? TViewerKey::None : TViewerKey::Overlay;
        case SDLK_r: return repeat ? TViewerKey::None : TViewerKey::Watch;
        case SDLK_ESCAPE: return repeat ? TViewerKey::None : TViewerKey::Leave;
        case SDLK_g: return repeat ? TViewerKey::None : TViewerKey::Ghost;
        default: return TViewerKey::None;
    }
}

std::vector<scene::TInput> TouchInputsOf(const SDL_Event& event, int width, int height,
                                         double scale) {
    if (event.type != SDL_FINGERDOWN) return {};
    scene::TInput press;
    press.Kind = scene::TInput::TKind::Press;
    press.Button = scene::TMouseButton::mbLeft;
    press.Shift = scene::TShift::ssLeft;
    press.Point = {static_cast<float>(event.tfinger.x * width / scale),
                   static_cast<float>(event.tfinger.y * height / scale)};
    scene::TInput release = press;
    release.Kind = scene::TInput::TKind::Release;
    release.Shift = 0;
    return {press, release};
}

std::optional<scene::TInput> FormInputOf(const SDL_Event& event, bool fullscreen, double scale,
                                         TWindowCommand& command) {
    command = TWindowCommand::None;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A touch's own events stand for it (TouchInputsOf), not those SDL makes up.
            if (event.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            if (!SceneButton(event.button.button)) return std::nullopt;
            return MouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN, scale);
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            scene::TInput input;
            input.Shift = ShiftState(event.motion.state, 0);
            input.Point = {UnitsOf(event.motion.x, scale), UnitsOf(event.motion.y, scale)};
            return input;
        }
        case SDL_KEYDOWN: return KeyDown(event.key, fullscreen, command);
        // The south face button is the one a game's main action sits on, as Space is on
        // the keyboard: a tap, or the click of a focused button.
        case SDL_CONTROLLERBUTTONDOWN:
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A)
                return KeyInput(scene::TKey::Space);
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                command = TWindowCommand::TogglePause;
            return std::nullopt;
        default: return std::nullopt;
    }
}

TGameControllers::TGameControllers(const char* deviceDir)
    : DeviceFd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (DeviceFd_ >= 0 &&
        inotify_add_watch(DeviceFd_, deviceDir, IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0) {
        close(DeviceFd_);
        DeviceFd_ = -1;
    }
}

TGameControllers::~TGameControllers() {
    for (SDL_GameController* controller : Open_) SDL_GameControllerClose(controller);
    if (DeviceFd_ >= 0) close(DeviceFd_);
}

void TGameControllers::TakeDeviceChanges(Uint64 nowMs) {
    if (DeviceFd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    bool came = false;
    while (read(DeviceFd_, buffer, sizeof buffer) > 0) came = true;
    if (came) SettleUntilMs_ = nowMs + DeviceSettleMs;
}

int TGameControllers::SleepLimitMs(Uint64 nowMs) const {
    return Any() || nowMs < SettleUntilMs_ ? ControllerSliceMs : -1;
}

bool TGameControllers::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // The device index of a plug event. Opening a device that is open already gives
            // the same controller with one more reference: it is kept once.
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
                if (std::find(Open_.begin(), Open_.end(), controller) == Open_.end())
                    Open_.push_back(controller);
                else
                    SDL_GameControllerClose(controller);
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // The instance id of the controller that went.
            SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which);
            const auto it = std::find(Open_.begin(), Open_.end(), controller);
            if (controller && it != Open_.end()) {
                Open_.erase(it);
                SDL_GameControllerClose(controller);
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace app
