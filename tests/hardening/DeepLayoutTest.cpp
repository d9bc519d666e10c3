// A layout nested tens of thousands of objects deep once overflowed the stack in the reader's
// recursion. The input is megabytes long, so it is made here rather than kept as a file.
#include <gtest/gtest.h>

#include <string>

#include "FuzzEntries.h"
#include "game/PlumwickUnit1.h"
#include "scene/LayoutReader.h"

namespace hardening {
namespace {

// A layout of `depth` layouts, each inside the one before; object k stands on line k + 1.
std::string Nested(int depth) {
    std::string text = "object PlumwickForm: TPlumwickForm\n";
    for (int k = 1; k <= depth; ++k) text += "object L" + std::to_string(k) + ": TLayout\n";
    for (int k = 0; k <= depth; ++k) text += "end\n";
    return text;
}

TEST(DeepLayoutTest, NestingBeyondAThousandLevelsIsAnErrorNotAStackOverflow) {
    EXPECT_EQ(FuzzLayoutReader(Nested(60000)), std::nullopt);

    PlumwickUnit1::TPlumwickForm deepest;
    EXPECT_NO_THROW(scene::ReadLayout(deepest, Nested(1000), "deep", scene::TReadMode::Layout));
    PlumwickUnit1::TPlumwickForm tooDeep;
    try {
        scene::ReadLayout(tooDeep, Nested(1001), "deep", scene::TReadMode::Layout);
        ADD_FAILURE() << "no error";
    } catch (const scene::ELayoutError& e) {
        EXPECT_EQ(e.Line(), 1002);
        EXPECT_EQ(e.Message(), "objects nested more than 1000 deep");
    }
}

}  // namespace
}  // namespace hardening
