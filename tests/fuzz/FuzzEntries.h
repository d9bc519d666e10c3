// The fuzz targets' bodies as plain functions, so that the normal and sanitizer builds can
// replay saved inputs through exactly the code the fuzzers ran. Each takes any bytes and
// returns the description of a broken rule, or nullopt when the input was handled soundly; a
// memory fault or undefined behaviour is left to crash (under the sanitizers, loudly).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hardening {

// Stored-layout text. The bytes up to the first NUL are a layout, those after it a view read
// over it. Read into a fresh game form, then into a stand-in form that goes through the whole
// creation and is then laid out, hit-tested, cloned and animated. Only ELayoutError may come
// out of reading.
std::optional<std::string> FuzzLayoutReader(std::string_view data);

// A plumwick-sim script, run through RunScript on a new simulator: whatever it says, the run
// ends with status 0 and no message, or status 1 or 2 and one message naming a line; the output
// is dump lines only, and the game's rules hold at the end; a recording passes only as the
// recorder writes one. Scripts that would write files (`shot` outside a recording) or that ask
// for many thousands of steps are passed over.
std::optional<std::string> FuzzSimScript(std::string_view data);

// Bytes decoded into window events on the real form (resizes from 0 × 0 to 8K, presses and
// releases of every button anywhere, clicks, double clicks, clock steps from 0 ms to an hour,
// a millisecond counter about to wrap, stretches of autopiloted play), with the game's rules
// checked after every event.
std::optional<std::string> FuzzInputStream(std::string_view data);

// The targets by the names their corpus and regression directories use.
struct TFuzzTarget {
    const char* Name;
    std::optional<std::string> (*Run)(std::string_view);
};
inline constexpr TFuzzTarget kFuzzTargets[] = {
    {"layout", FuzzLayoutReader},
    {"script", FuzzSimScript},
    {"input", FuzzInputStream},
};

}  // namespace hardening
