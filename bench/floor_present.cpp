// The floor for measuring the game's CPU use: a window of the same size that does nothing but
// present a whole frame 100 times a second, paced the same way (an absolute 10 ms grid, the
// loop asleep in SDL_WaitEventTimeout until the next deadline).
//
//   plumwick_floor_present [WIDTH HEIGHT]
//
// With PLUMWICK_STATS=1 it prints, like the game, when its first frame was shown and, at
// exit, its frame count and rate.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Uint64 PeriodMs = 10;

long long WallNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    const char* statsVar = std::getenv("PLUMWICK_STATS");
    const bool stats = statsVar && std::strcmp(statsVar, "1") == 0;

    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor_present: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "floor_present: %s\n", SDL_GetError());
        return 1;
    }
    Uint64 nextDeadline = SDL_GetTicks64() + PeriodMs;

    Uint64 frames = 0;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 firstFrame = 0;
    Uint64 lastFrame = 0;
    bool running = true;
    bool due = true;
    SDL_Event event;
    while (running) {
        if (due) {
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (surface) {
                // A colour that changes every frame, so every present carries new pixels.
                const Uint8 shade = static_cast<Uint8>(frames & 0xFF);
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xE0, 0xE0, shade));
                SDL_UpdateWindowSurface(window);
                lastFrame = SDL_GetPerformanceCounter();
                if (frames++ == 0) {
                    firstFrame = lastFrame;
                    if (stats)
                        std::fprintf(stderr, "floor_present: first frame at %lld ns\n", WallNs());
                }
            }
            due = false;
        }
        const Uint64 now = SDL_GetTicks64();
        const int wait = nextDeadline > now ? static_cast<int>(nextDeadline - now) : 0;
        if (SDL_WaitEventTimeout(&event, wait)) {
            do {
                if (event.type == SDL_QUIT ||
                    (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                    running = false;
            } while (running && SDL_PollEvent(&event));
        }
        const Uint64 after = SDL_GetTicks64();
        if (after >= nextDeadline) {
            due = true;
            nextDeadline += ((after - nextDeadline) / PeriodMs + 1) * PeriodMs;
        }
    }
    if (stats && frames > 1) {
        const double span =
            static_cast<double>(lastFrame - firstFrame) / static_cast<double>(frequency);
        std::fprintf(stderr, "floor_present: %llu frames in %.3f s: %.2f frames/s\n",
                     static_cast<unsigned long long>(frames), span,
                     static_cast<double>(frames - 1) / span);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
