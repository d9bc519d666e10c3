/*
 * Takes the best game out of a recording and plays it again beside the live one, as a translucent
 * copy of a single piece. BestGame replays the recording on a private clock, while TGameTaker
 * notes each input with the number of steps done before it. TGhost then feeds those inputs to a
 * form of its own at the same step counts. Both forms share the process's clock context and course
 * generator with the live game, so work on them is bracketed by a switch to their own and back.
 */
#include "ghost/Ghost.h"

#include <algorithm>
#include <utility>

#include "render/DisplayList.h"
#include "render/FrameArea.h"
#include "render/ItemPainter.h"
#include "render/TextLayout.h"
#include "scene/Form.h"

namespace ghost {

namespace {

// The ancestor counts as within itself; a null object gives false.
bool Within(const scene::TObject* object, const scene::TObject* ancestor) {
    for (; object; object = object->Parent())
        if (object == ancestor) return true;
    return false;
}

// The course generator's state of a second game, swapped with the first's while it plays.
void SwapSeed(const binding::TGameBinding& game, std::uint32_t& seed) {
    // An exchange, so a second call undoes the first: with 7 in the generator and 0 in `seed`, one
    // call leaves 0 and 7, the next restores 7 and 0.
    if (!game.CourseSeed || !game.SetCourseSeed) return;
    const std::uint32_t outer = game.CourseSeed();
    game.SetCourseSeed(seed);
    seed = outer;
}

}  // namespace

// Must come before the form handles the input, since Handled looks in Pending_ for what started
// the game.
void TGameTaker::Input(const scene::TInput& input) {
    if (Game_)
        Game_->Presses.push_back({Steps_, input});
    else
        Pending_.push_back(input);
}

void TGameTaker::Handled(const scene::TForm& form) {
    JustStarted_ = false;
    if (!Game_ && Probe_ && Probe_(form).Playing) {
        // The input that started the game is its first tap, at its step 0.
        Game_ = TGame{};
        Steps_ = 0;
        for (const scene::TInput& input : Pending_) Game_->Presses.push_back({0, input});
        JustStarted_ = true;
    }
    // Inputs that started no game are dropped, so a later start does not take them for its first
    // taps.
    Pending_.clear();
}

// Call after each step of the form. The step that ends the game is counted too, and the score is
// read after it.
std::optional<TGame> TGameTaker::Stepped(const scene::TForm& form) {
    Pending_.clear();
    if (!Game_) return std::nullopt;
    ++Steps_;
    const binding::TGameState state = Probe_(form);
    if (state.Playing) return std::nullopt;
    TGame game = std::move(*Game_);
    Game_.reset();
    game.Score = state.Score;
    return game;
}

std::optional<TGame> TGameTaker::Current(const scene::TForm& form) const {
    if (!Game_) return std::nullopt;
    TGame game = *Game_;
    game.Score = Probe_(form).Score;
    return game;
}

// A tie keeps the earlier game: scores 3, 5, 5 give the second. An error anywhere in the recording
// outweighs a game already found.
std::variant<TGame, replay::TLineError> BestGame(std::istream& recording,
                                                 const binding::TGameBinding& game) {
    anim::TScriptedTimerService timers;
    anim::TClockContext clock(&timers);
    std::uint32_t seed = 0;
    std::optional<TGame> best;
    const auto consider = [&best](std::optional<TGame> played) {
        if (played && (!best || played->Score > best->Score)) best = std::move(played);
    };
    std::optional<replay::TLineError> error;
    {
        anim::TClockScope scope(clock);
        SwapSeed(game, seed);
        std::unique_ptr<scene::TForm> form;
        try {
            form = game.MakeForm({});
            replay::TFormDriver driver(timers, game.State);
            replay::TScriptReader reader(recording, true);
            TGameTaker taker(game.State);
            for (;;) {
                auto next = reader.Next();
                if (auto* e = std::get_if<replay::TLineError>(&next)) {
                    error = std::move(*e);
                    break;
                }
                if (std::holds_alternative<std::nullopt_t>(next)) break;
                const auto& line = std::get<replay::TScriptLine>(next);
                try {
                    if (const auto* step = std::get_if<replay::TStepLine>(&line.Command)) {
                        // Stepped one at a time, since a game may end in the middle of a line: at
                        // step 40 of 100, say.
                        for (std::uint32_t i = 0; i < step->Count; ++i) {
                            driver.Step(*form, step->Ms);
                            consider(taker.Stepped(*form));
                        }
                        continue;
                    }
                    if (const auto* input = std::get_if<scene::TInput>(&line.Command))
                        taker.Input(*input);
                    driver.Run(*form, line.Command);
                    taker.Handled(*form);
                } catch (const replay::EScriptError& e) {
                    error = replay::TLineError{line.Number, e.what()};
                    break;
                }
            }
            // A game still running when the recording ends competes with the score it has so far.
            if (!error) consider(taker.Current(*form));
        } catch (const std::exception& e) {
            error = replay::TLineError{0, std::string("the game raised an error: ") + e.what()};
        }
        // Destroyed while its own clock and seed are still in place, as the scope's end would come
        // after the seed is swapped back.
        form.reset();
        SwapSeed(game, seed);
    }
    if (error) return *error;
    if (!best) return replay::TLineError{0, "the recording holds no game"};
    return std::move(*best);
}

TGhost::TGhost(const binding::TGameBinding& binding, TGame game, std::int32_t width,
               std::int32_t height, std::uint32_t counterMs)
    : Binding_(binding),
      Game_(std::move(game)),
      Clock_(&Timers_),
      Driver_(Timers_, Binding_.State) {
    Timers_.SetCounter(counterMs);
    Enter();
    Form_ = Binding_.MakeForm({});
    Driver_.Resize(*Form_, width, height);
    // Step 0 holds the input that started the game, so the ghost is already playing before its
    // first Step.
    for (; Next_ < Game_.Presses.size() && Game_.Presses[Next_].Step == 0; ++Next_)
        Driver_.Input(*Form_, Game_.Presses[Next_].Input);
    Leave();
}

TGhost::~TGhost() {
    Enter();
    Form_.reset();
    Leave();
}

void TGhost::Step(std::uint32_t ms) {
    if (!Form_) return;
    Enter();
    // Stamps count completed steps: a press stamped 3 goes in once three steps are done, before
    // the fourth.
    for (; Next_ < Game_.Presses.size() && Game_.Presses[Next_].Step <= Steps_; ++Next_)
        Driver_.Input(*Form_, Game_.Presses[Next_].Input);
    Driver_.Step(*Form_, ms);
    ++Steps_;
    // Once the game is over the form goes, after which Step and Resize do nothing and there is
    // nothing to paint.
    if (Binding_.State && Binding_.State(*Form_).Over) Form_.reset();
    Leave();
}

void TGhost::Resize(std::int32_t width, std::int32_t height) {
    if (!Form_) return;
    Enter();
    Driver_.Resize(*Form_, width, height);
    Leave();
}

// Pair every call with Leave, which undoes the two switches in reverse order.
void TGhost::Enter() {
    Clock_.Enter();
    SwapSeed(Binding_, Seed_);
}

void TGhost::Leave() {
    SwapSeed(Binding_, Seed_);
    Clock_.Leave();
}

// `texts` owns the layouts handed out by reference, so it must outlive the items; unique_ptr keeps
// their addresses fixed as the vector grows.
render::TDisplayList TGhost::PieceItems(
    double scale, std::vector<std::unique_ptr<render::TTextLayout>>& texts) const {
    if (!Form_ || !Binding_.Piece) return {};
    const scene::TControl* piece = Binding_.Piece(*Form_);
    if (!piece) return {};
    render::TDisplayList items = render::CollectDrawItems(
        *Form_, scene::TMatrix::Scale(scale, scale), render::DeviceSize(*Form_, scale),
        [&texts](const scene::TTextControl& c,
                 const scene::TMatrix& m) -> const render::TTextLayout& {
            texts.push_back(std::make_unique<render::TTextLayout>(render::MakeTextKey(c, m)));
            return *texts.back();
        });
    std::erase_if(items,
                  [piece](const render::TDrawItem& item) { return !Within(item.Control, piece); });
    return items;
}

scene::TBoxI TGhost::Box(double scale) const {
    std::vector<std::unique_ptr<render::TTextLayout>> texts;
    scene::TBoxI box;
    for (const render::TDrawItem& item : PieceItems(scale, texts)) {
        const scene::TBoxI& b = item.Box;
        // The first item replaces the empty box instead of being joined to it; after that, X spans
        // 10 to 40 and 30 to 70 give 10 to 70.
        box = box.Empty() ? b
                          : scene::TBoxI{std::min(box.X0, b.X0), std::min(box.Y0, b.Y0),
                                         std::max(box.X1, b.X1), std::max(box.Y1, b.Y1)};
    }
    return box;
}

void TGhost::Paint(cairo_t* cr, double scale) const {
    std::vector<std::unique_ptr<render::TTextLayout>> texts;
    const render::TDisplayList items = PieceItems(scale, texts);
    if (items.empty()) return;
    // The piece drawn whole first, then laid over at once: its parts do not show through
    // each other.
    cairo_push_group(cr);
    for (const render::TDrawItem& item : items) render::PaintWhole(cr, item);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, kOpacity);
}

void TGhost::Paint(cairo_surface_t* target, double scale) const {
    cairo_surface_flush(target);
    cairo_t* cr = cairo_create(target);
    Paint(cr, scale);
    cairo_destroy(cr);
    // Flushed so that code reading the surface's pixels directly finds the ghost in them.
    cairo_surface_flush(target);
}

}  // namespace ghost
