#include "replay/Trail.h"

#include <string>

#include "scene/Form.h"
#include "replay/SceneDump.h"

namespace replay {

namespace {

// FNV-1a over bytes.
constexpr std::uint64_t kPrime = 1099511628211u;

}  // namespace

std::uint64_t SceneFingerprint(const scene::TForm& form) {
    std::string text;
    // The properties are read through accessors that are not const; reading changes nothing.
    AppendNode(text, const_cast<scene::TForm&>(form));
    std::uint64_t hash = kTrailStart;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kPrime;
    }
    return hash;
}

std::uint64_t FoldTrail(std::uint64_t trail, std::uint64_t fingerprint) {
    for (int i = 0; i < 8; ++i) {
        trail ^= (fingerprint >> (8 * i)) & 0xFF;
        trail *= kPrime;
    }
    return trail;
}

}  // namespace replay
