// The buffers a Wayland window is shown from: which one a frame goes to, and what is copied
// into it so that it shows the whole frame.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/present/BufferPool.h"

namespace {

using app::TBufferPool;

TEST(BufferPoolTest, HeldBuffersAreNotDrawnIntoUntilReleased) {
    TBufferPool pool(3);
    pool.Reset(8, 8);
    const SDL_Rect frame{0, 0, 8, 8};
    // Each frame takes a new buffer while the compositor holds the others, up to three.
    for (int expected = 0; expected < 3; ++expected) {
        ASSERT_EQ(pool.Take(), expected);
        pool.Shown(expected, &frame, 1);
    }
    EXPECT_EQ(pool.Take(), -1);
    EXPECT_EQ(pool.Count(), 3);
    pool.Release(1);
    EXPECT_EQ(pool.Take(), 1);
    // Taken but not shown: still free, the next frame may take it again.
    EXPECT_EQ(pool.Take(), 1);
    pool.Shown(1, &frame, 1);
    EXPECT_EQ(pool.Take(), -1);
}

TEST(BufferPoolTest, TakesTheFreeBufferShownLast) {
    TBufferPool pool(4);
    pool.Reset(8, 8);
    const SDL_Rect frame{0, 0, 8, 8};
    for (int i = 0; i < 3; ++i) pool.Shown(pool.Take(), &frame, 1);
    pool.Release(0);
    pool.Release(2);
    EXPECT_EQ(pool.Take(), 2);
    pool.Release(1);
    EXPECT_EQ(pool.Take(), 2);
}

TEST(BufferPoolTest, RepairsAreWhatChangedSinceTheBufferWasShown) {
    TBufferPool pool(2);
    pool.Reset(100, 50);
    const SDL_Rect a{0, 0, 10, 10}, b{20, 20, 5, 5}, c{40, 10, 10, 10};
    auto repairs = [&](int index, const SDL_Rect& frame) {
        std::vector<SDL_Rect> r = pool.Repairs(index, &frame, 1);
        std::vector<std::vector<int>> out;
        for (const SDL_Rect& x : r) out.push_back({x.x, x.y, x.w, x.h});
        return out;
    };
    using R = std::vector<std::vector<int>>;
    // A new buffer has nothing of any frame.
    EXPECT_EQ(repairs(pool.Take(), a), (R{{0, 0, 100, 50}}));
    pool.Shown(0, &a, 1);
    EXPECT_EQ(repairs(pool.Take(), b), (R{{0, 0, 100, 50}}));
    pool.Shown(1, &b, 1);
    pool.Release(0);
    // Buffer 0 missed frame b; frame a is in it.
    EXPECT_EQ(repairs(0, c), (R{{20, 20, 5, 5}, {40, 10, 10, 10}}));
    pool.Shown(0, &c, 1);
    pool.Release(1);
    EXPECT_EQ(repairs(1, a), (R{{40, 10, 10, 10}, {0, 0, 10, 10}}));
    // Clipped to the buffers, and a rectangle outside them dropped.
    const SDL_Rect over[] = {{90, 40, 20, 20}, {200, 0, 5, 5}};
    EXPECT_EQ(pool.Repairs(1, over, 2).size(), 2u);
    EXPECT_EQ(repairs(1, over[0]), (R{{40, 10, 10, 10}, {90, 40, 10, 10}}));
    // A new size: every buffer is new again.
    pool.Reset(30, 30);
    ASSERT_EQ(pool.Take(), 0);
    EXPECT_EQ(repairs(0, a), (R{{0, 0, 30, 30}}));
}

// Frames of random damage shown from buffers that the compositor releases at random: every
// buffer shown holds the whole frame of the moment, as if it had been drawn from scratch.
TEST(BufferPoolTest, EveryBufferShownHoldsTheWholeFrame) {
    constexpr int W = 40, H = 30;
    std::mt19937 random(7);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int capacity : {2, 3, 4}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        TBufferPool pool(capacity);
        pool.Reset(W, H);
        std::vector<int> frame(W * H, 0);
        std::vector<std::vector<int>> buffers;
        // A frame that found no free buffer is not drawn: its damage comes with the next one.
        std::vector<SDL_Rect> damage;
        for (int n = 1; n <= 400; ++n) {
            // Many small rectangles now and then, so that a buffer's list is boxed.
            const std::size_t before = damage.size();
            damage.resize(before + (below(4) == 0 ? 12 : 1 + below(3)));
            for (std::size_t k = before; k < damage.size(); ++k) {
                SDL_Rect& r = damage[k];
                r = {below(W + 6) - 3, below(H + 6) - 3, 1 + below(12), 1 + below(12)};
                for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, H); ++y)
                    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, W); ++x)
                        frame[y * W + x] = n;
            }
            for (int i = 0; i < pool.Count(); ++i)
                if (pool.Held(i) && below(3) == 0) pool.Release(i);
            const int index = pool.Take();
            if (index < 0) continue;
            if (index == static_cast<int>(buffers.size())) buffers.emplace_back(W * H, -1);
            for (const SDL_Rect& r : pool.Repairs(index, damage.data(), int(damage.size())))
                for (int y = r.y; y < r.y + r.h; ++y)
                    for (int x = r.x; x < r.x + r.w; ++x)
                        buffers[index][y * W + x] = frame[y * W + x];
            pool.Shown(index, damage.data(), int(damage.size()));
            damage.clear();
            ASSERT_EQ(buffers[index], frame) << "frame " << n << ", buffer " << index;
        }
    }
}

}  // namespace
