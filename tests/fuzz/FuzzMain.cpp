// One libFuzzer program per entry function; PLUMWICK_FUZZ_TARGET names which. A broken rule
// is reported and then trapped, so that libFuzzer saves the input as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzEntries.h"

namespace {

const hardening::TFuzzTarget& Target() {
    static const hardening::TFuzzTarget* target = [] {
        for (const auto& t : hardening::kFuzzTargets)
            if (std::string_view(t.Name) == PLUMWICK_FUZZ_TARGET) return &t;
        std::fprintf(stderr, "no fuzz target named %s\n", PLUMWICK_FUZZ_TARGET);
        std::abort();
    }();
    return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto broken = Target().Run(std::string_view(reinterpret_cast<const char*>(data), size));
    if (broken) {
        std::fprintf(stderr, "fuzz_%s: %s\n", Target().Name, broken->c_str());
        __builtin_trap();
    }
    return 0;
}
