// A ghost: a game's presses replayed step for step from its first tap on a second game beside
// the one in play, in lockstep with its clock steps, and drawn as a translucent piece over its
// frame. The ghost's game runs on a clock and a course generator of its own, takes nothing
// from the game in play and gives it nothing: that game's dumps, checks and recordings are
// the same with a ghost and without.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "binding/GameBinding.h"
#include "render/DisplayList.h"
#include "render/TextLayout.h"
#include "replay/Driver.h"
#include "replay/Reader.h"
#include "scene/Input.h"

namespace ghost {

// How much of the ghost's piece shows over the game in play.
inline constexpr double kOpacity = 0.45;

// A press, release or key of a game and the clock steps the game had run since its first tap.
struct TPress {
    std::uint64_t Step = 0;
    scene::TInput Input;
};

// One game's presses from its first tap (at step 0) to its end, and its score.
struct TGame {
    std::int32_t Score = 0;
    std::vector<TPress> Presses;
};

// Takes the games of a form as they are played: its input and clock steps are handed over as
// the form gets them, and each game from its first tap to its result is kept.
class TGameTaker {
public:
    explicit TGameTaker(binding::TGameProbe probe) : Probe_(std::move(probe)) {}

    // Before the form handles `input`.
    void Input(const scene::TInput& input);
    // After the form handled input (or a resize): a game that started is taken from there.
    void Handled(const scene::TForm& form);
    // After a clock step of the form. Returns the game when it has just ended.
    std::optional<TGame> Stepped(const scene::TForm& form);
    // The game in play, if any, as far as it went.
    std::optional<TGame> Current(const scene::TForm& form) const;
    // Whether the game in play started at the last Handled.
    bool JustStarted() const { return JustStarted_; }

private:
    binding::TGameProbe Probe_;
    std::optional<TGame> Game_;
    std::uint64_t Steps_ = 0;
    // The input since the last step or check, the first tap among it once a game starts.
    std::vector<scene::TInput> Pending_;
    bool JustStarted_ = false;
};

// The best game of a recording: its highest score, the first of equals; a game the recording
// ends in the middle of counts too. The recording is played on a game and a clock of their
// own, whatever else is running. An error for a recording that breaks the rules, whose checks
// fail, or that holds no game.
std::variant<TGame, replay::TLineError> BestGame(std::istream& recording,
                                                 const binding::TGameBinding& game);

// The ghost's game, replaying `game` from its first tap, which it is given at once.
class TGhost {
public:
    // A field of `width` x `height`; `counterMs` is the clock's counter of the game in play.
    TGhost(const binding::TGameBinding& binding, TGame game, std::int32_t width,
           std::int32_t height, std::uint32_t counterMs);
    ~TGhost();
    TGhost(const TGhost&) = delete;
    TGhost& operator=(const TGhost&) = delete;

    // The game in play took a clock step of `ms`: the ghost's presses due are given, then
    // its clock steps by as much. Once its game is over the ghost leaves the field.
    void Step(std::uint32_t ms);
    void Resize(std::int32_t width, std::int32_t height);
    // Whether the ghost is still on the field.
    bool Present() const { return Form_ != nullptr; }
    // The ghost's form, while present.
    const scene::TForm* Form() const { return Form_.get(); }
    // Paints the ghost's piece at `scale` over `target`, an image of the form's frame.
    void Paint(cairo_surface_t* target, double scale) const;
    // The same through `cr`, whose transform maps the frame's device pixels, and its clip.
    void Paint(cairo_t* cr, double scale) const;
    // The device pixels the piece covers at `scale`; empty when the ghost is gone.
    scene::TBoxI Box(double scale) const;
    // The clock steps the ghost has run.
    std::uint64_t Steps() const { return Steps_; }

private:
    void Enter();
    void Leave();
    // The display-list items of the piece at `scale`, with the texts they hold.
    render::TDisplayList PieceItems(double scale,
                                    std::vector<std::unique_ptr<render::TTextLayout>>& texts) const;

    binding::TGameBinding Binding_;
    TGame Game_;
    std::size_t Next_ = 0;
    std::uint64_t Steps_ = 0;
    anim::TScriptedTimerService Timers_;
    anim::TClockContext Clock_;
    replay::TFormDriver Driver_;
    std::uint32_t Seed_ = 0;
    std::unique_ptr<scene::TForm> Form_;
};

}  // namespace ghost
