// A scene as one line of JSON: every object of the tree with the published properties it has,
// read by name through the property registry. The headless driver's dumps, and the scene's
// fingerprint that the first recording version checks.
#pragma once

#include <cstdint>
#include <string>

namespace scene {
class TObject;
}

namespace replay {

// {"time": MS, "courseSeed": N, "form": NODE}, without a line break.
std::string DumpState(std::uint32_t timeMs, std::uint32_t courseSeed, scene::TObject& form);

// One object and, recursively, its children. A key is present exactly where the object has
// the property; the keys come in a fixed order, "children" last.
void AppendNode(std::string& out, scene::TObject& object);

}  // namespace replay
