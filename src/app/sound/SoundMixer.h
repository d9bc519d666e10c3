// Mixes the program's sounds into one mono stream, a buffer at a time. Each cue has one voice:
// a cue given again while its sound plays restarts it (the sound that was playing fades out
// within a few milliseconds instead of stopping dead), so a quick run of taps never piles up
// into noise. A cue takes effect at the start of the next buffer mixed.
//
// Pure arithmetic: the device's callback mixes, and whoever starts a cue holds the device's
// lock meanwhile.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "app/sound/SoundCue.h"

namespace app {

// The synthesised samples of every cue at one rate, made once.
class TSoundBank {
public:
    explicit TSoundBank(int rate);
    int Rate() const { return Rate_; }
    const std::vector<float>& Samples(TCue cue) const { return Samples_[Index(cue)]; }
    // How long the sound of `cue` lasts, in milliseconds, rounded up.
    int DurationMs(TCue cue) const;
    static std::size_t Index(TCue cue) { return static_cast<std::size_t>(cue); }

private:
    int Rate_;
    std::array<std::vector<float>, kCues.size()> Samples_;
};

class TSoundMixer {
public:
    // The level of the loudest sound's loudest sample, well below full scale: several sounds
    // at once stay clear of clipping.
    static constexpr float kVolume = 0.3f;
    // Frames over which a restarted sound fades out.
    static constexpr int kFadeFrames = 240;

    explicit TSoundMixer(std::shared_ptr<const TSoundBank> bank);

    // Starts the sound of `cue` from its beginning at the next Mix.
    void Start(TCue cue);
    // Writes the next `out.size()` frames; silence (exact zeros) where nothing sounds.
    void Mix(std::span<float> out);
    // Whether any sound is still to be heard.
    bool Sounding() const;
    // Stops every sound at once.
    void Clear();

private:
    struct TVoice {
        // The next frame of the sound; -1: not playing.
        long Position = -1;
        // A sound being faded out after a restart, and the frames of its fade left.
        long FadingPosition = -1;
        int FadeLeft = 0;
    };

    std::shared_ptr<const TSoundBank> Bank_;
    std::array<TVoice, kCues.size()> Voices_;
};

}  // namespace app
