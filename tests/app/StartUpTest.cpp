// The start of the program: the display is opened first, then the form is made, on the thread
// that runs the application, and a form that cannot be made ends the start with its message.
// No other thread runs meanwhile, and the game controllers are looked for only once the first
// frame is up.
// The whole program runs on SDL's window-less video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "render/TextLayout.h"
#include "scene/Form.h"

namespace {

std::ptrdiff_t ThreadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

// The start asks Pango for the fonts before it opens the display, and Pango looks for them on
// a thread of its own, once in a process. That search is started and waited for here, so that
// the count of threads while the form is made can tell any other thread. Returns the count
// once the search is over.
std::ptrdiff_t ThreadCountAfterFontSearch() {
    const std::ptrdiff_t before = ThreadCount();
    render::FindFontsAhead();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ThreadCount() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ThreadCount();
}

// What the form saw of its making and its end.
struct TMaking {
    std::optional<std::thread::id> Thread;
    bool DisplayOpen = false;
    bool ControllersUp = false;
    std::ptrdiff_t Threads = 0;
    bool Freed = false;
};

// Asks the loop to end as soon as it runs: a quit event waits in the queue.
class TQuittingForm : public scene::TForm {
public:
    explicit TQuittingForm(TMaking& making) : Making_(making) {
        SetCaption("Start-up");
        making.Thread = std::this_thread::get_id();
        making.DisplayOpen = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        making.ControllersUp = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
        making.Threads = ThreadCount();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    ~TQuittingForm() override { Making_.Freed = true; }

private:
    TMaking& Making_;
};

struct TCase {
    const char* Name;
    bool FormFails;
    int ExitCode;
    std::vector<std::string> Boxes;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class StartUpTest : public ::testing::TestWithParam<TCase> {};

TEST_P(StartUpTest, OpensTheDisplayThenMakesTheFormOnTheCallingThread) {
    const TCase& c = GetParam();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    TMaking making;
    std::vector<std::string> boxes;
    const std::ptrdiff_t threads = ThreadCountAfterFontSearch();

    app::TApplication application;
    application.ErrorBox = [&boxes](const std::string& message, SDL_Window*) {
        boxes.push_back(message);
    };
    application.Initialize();
    application.CreateForm([&]() -> std::unique_ptr<scene::TForm> {
        if (c.FormFails) {
            making.Thread = std::this_thread::get_id();
            making.DisplayOpen = SDL_WasInit(SDL_INIT_VIDEO) != 0;
            making.Threads = ThreadCount();
            throw std::runtime_error("the stored layout is broken");
        }
        return std::make_unique<TQuittingForm>(making);
    });
    application.Run();

    ASSERT_TRUE(making.Thread.has_value()) << "the form was never made";
    EXPECT_EQ(*making.Thread, std::this_thread::get_id());
    EXPECT_TRUE(making.DisplayOpen) << "the form was made before the display was open";
    EXPECT_EQ(making.Threads, threads) << "another thread ran while the form was made";
    EXPECT_FALSE(making.ControllersUp) << "the controllers were looked for before the first frame";
    EXPECT_EQ(application.ExitCode(), c.ExitCode);
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(making.Freed, !c.FormFails) << "Run returned with its form still alive";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "Run left the display open";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StartUpTest,
    ::testing::Values(TCase{"Made", false, 0, {}},
                      TCase{"Failing", true, 1, {"the stored layout is broken"}}),
    [](const ::testing::TestParamInfo<TCase>& param) { return std::string(param.param.Name); });

}  // namespace
