// A scene as one line of JSON: every object of the tree with the published properties it has,
// read by name through the property registry. The headless driver's dumps, and the scene's
// fingerprint that recordings check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scene {
class TObject;
}

namespace replay {

// {"time": MS, "courseSeed": N, "form": NODE}, without a line break.
std::string DumpState(std::uint32_t timeMs, std::uint32_t courseSeed, scene::TObject& form);

// One object and, recursively, its children. A key is present exactly where the object has
// the property; the keys come in a fixed order, "children" last.
void AppendNode(std::string& out, scene::TObject& object);

// A JSON string literal: quotes, backslashes and control characters escaped; other bytes,
// UTF-8 included, are copied as they are.
void AppendJsonString(std::string& out, std::string_view text);

// A 32-bit float with nine significant digits, which read back to the same float; a
// non-finite value, which JSON cannot express, is written as null.
void AppendJsonFloat(std::string& out, float value);

}  // namespace replay
