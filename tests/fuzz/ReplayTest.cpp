// Every saved fuzz input, replayed through the entry function its fuzzer ran: the seed corpus,
// and each input that once broke a rule or crashed, kept under regressions/ once fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzEntries.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

fs::path FuzzDir() {
    if (const char* dir = std::getenv("PLUMWICK_SOURCE_DIR"))
        return fs::path(dir) / "tests" / "fuzz";
    return fs::path(__FILE__).parent_path();
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Test names and messages show a target by its name.
void PrintTo(const TFuzzTarget& target, std::ostream* os) { *os << target.Name; }

namespace {

class ReplayTest : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(ReplayTest, EverySavedInputIsHandledSoundly) {
    const TFuzzTarget& target = GetParam();
    const auto seeds = FilesIn(FuzzDir() / "corpus" / target.Name);
    // The corpus is the fuzzer's starting point; an empty one means the path is wrong.
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << (FuzzDir() / "corpus" / target.Name);
    auto inputs = seeds;
    for (const fs::path& p : FilesIn(FuzzDir() / "regressions" / target.Name)) inputs.push_back(p);
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        EXPECT_EQ(target.Run(Contents(input)), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayTest, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& target) { return std::string(target.param.Name); });

}  // namespace
}  // namespace hardening
