// The rules that must hold for the game's form after every input, whatever the input was:
// the shape of the play field, the counters' ranges, the in-play flag's rule and finite
// geometry everywhere. The fuzzers, the zero-size tests and the soak driver all check a form
// with this one watcher.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace PlumwickUnit1 {
class TPlumwickForm;
}

namespace hardening {

// Watches one form from check to check. Some rules compare two moments (the best score never
// decreases, a frozen course stays where it is), so the watcher keeps what the previous check
// saw.
class TInvariantWatch {
public:
    // Whether a check also walks every published float of the scene for NaN and infinity,
    // which costs far more than the other rules together.
    enum class TScope { Everything, RulesOnly };

    // The first violation found, described; nullopt when every rule holds. The form must
    // have been created (FormCreate run).
    std::optional<std::string> Check(const PlumwickUnit1::TPlumwickForm& form,
                                     TScope scope = TScope::Everything);

private:
    struct TSnapshot {
        std::int32_t Score = 0;
        std::int32_t Best = 0;
        bool InPlay = false;
        bool Over = false;
        std::array<float, 15> ColumnX{};
        std::array<float, 30> PipeHeights{};
    };
    std::optional<TSnapshot> Last_;
};

}  // namespace hardening
