#include "replay/GameState.h"

#include <string>

#include "game/PlumwickUnit1.h"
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

TGameState PlumwickState(const scene::TForm& form) {
    const auto& f = static_cast<const PlumwickUnit1::TPlumwickForm&>(form);
    return {f.StartButton1->Tag(), f.LayoutWorld->Tag(), f.StartButton1->Visible()};
}

}  // namespace replay
