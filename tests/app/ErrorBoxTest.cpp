// The error box: an error that escapes a handler is shown, the loop goes on, and the time the
// box was open is no step of the game. The whole program runs on SDL's window-less video
// driver, with a box that stays "open" for five seconds of a clock the test sets forward.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim/AniThread.h"
#include "anim/Animation.h"
#include "app/Application.h"
#include "scene/Form.h"
#include "scene/Shapes.h"

namespace {

constexpr std::uint64_t BoxOpenMs = 5000;
// The step that fails, or whose handler sends the press that fails.
constexpr int FailingStep = 10;
// Steps watched after the box before the program is closed.
constexpr int StepsAfterBox = 10;

enum class TFailure { InAStep, InAPress };

// What a run shares with its form, which the application makes from a plain function.
struct TRunState {
    TFailure Failure = TFailure::InAStep;
    app::TApplication* App = nullptr;
    std::uint64_t Skew = 0;  // the time the boxes stood open, on top of SDL's counter
    std::uint64_t Deadline = 0;
    int Steps = 0;
    std::vector<std::string> Boxes;
    // The time each step measured after a box, in seconds.
    std::vector<double> DeltasAfterBox;
};
TRunState* State = nullptr;

// A press on the left button at a client point, sent to the window that shows `caption`.
void PressAt(const std::string& caption, int x, int y) {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (!window || caption != SDL_GetWindowTitle(window)) continue;
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
        return;
    }
    ADD_FAILURE() << "no window shows " << caption;
}

void OnStep() {
    TRunState& s = *State;
    if (!s.Boxes.empty()) {
        s.DeltasAfterBox.push_back(anim::AniThread().DeltaTime());
        if (static_cast<int>(s.DeltasAfterBox.size()) == StepsAfterBox) s.App->Terminate();
        return;
    }
    if (++s.Steps != FailingStep) return;
    if (s.Failure == TFailure::InAStep) throw std::runtime_error("a step handler failed");
    PressAt("Throwing", 100, 100);
}

// Steps for ever, doing nothing but calling its handler.
class TTicker : public anim::TAnimation {
protected:
    void ProcessAnimation() override {}
};

// A pad over the whole form whose press handler throws, and a ticker that runs the test.
class TThrowingForm : public scene::TForm {
public:
    TThrowingForm() {
        SetCaption("Throwing");
        auto* pad = Own(std::make_unique<scene::TRectangle>());
        pad->SetSize(200, 200);
        pad->OnMouseDown.Fn = [](scene::TObject*, scene::TMouseButton, scene::TShiftState, float,
                                 float) { throw std::runtime_error("a press handler failed"); };
        AddObject(pad);
        auto* ticker = Own(std::make_unique<TTicker>());
        ticker->SetDuration(1);
        ticker->SetLoop(true);
        ticker->OnProcess.Fn = [](scene::TObject*) { OnStep(); };
        AddObject(ticker);
        ticker->Start();
    }
};

std::unique_ptr<TThrowingForm> CreateThrowingForm() { return std::make_unique<TThrowingForm>(); }

struct TCase {
    TFailure Failure;
    const char* Message;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Message; }

class ErrorBoxTest : public ::testing::TestWithParam<TCase> {};

TEST_P(ErrorBoxTest, TheLoopGoesOnAndTheTimeTheBoxWasOpenIsNoStep) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    TRunState state;
    state.Failure = GetParam().Failure;
    State = &state;

    app::TApplication application;
    state.App = &application;
    state.Deadline = SDL_GetTicks64() + 30'000;
    application.Clock = [&state] {
        const std::uint64_t now = SDL_GetTicks64();
        // A loop that never gets there must not hang the test.
        if (now > state.Deadline) state.App->Terminate();
        return now + state.Skew;
    };
    application.ErrorBox = [&state](const std::string& message, SDL_Window*) {
        state.Boxes.push_back(message);
        state.Skew += BoxOpenMs;
    };
    application.Initialize();
    application.CreateForm(CreateThrowingForm);
    application.Run();
    State = nullptr;

    EXPECT_EQ(application.ExitCode(), 0);
    EXPECT_EQ(state.Boxes, std::vector<std::string>{GetParam().Message});
    ASSERT_EQ(static_cast<int>(state.DeltasAfterBox.size()), StepsAfterBox)
        << "the loop did not go on stepping after the box";
    // An ordinary step is 10 ms; even a slow machine's is far from the time the box was open.
    for (const double delta : state.DeltasAfterBox) EXPECT_LT(delta, BoxOpenMs / 1000.0 / 2);
}

INSTANTIATE_TEST_SUITE_P(Handlers, ErrorBoxTest,
                         ::testing::Values(TCase{TFailure::InAStep, "a step handler failed"},
                                           TCase{TFailure::InAPress, "a press handler failed"}),
                         [](const ::testing::TestParamInfo<TCase>& param) {
                             return param.param.Failure == TFailure::InAStep ? "Step" : "Press";
                         });

}  // namespace
