// Mixes a game's sounds into one mono stream, a buffer at a time. Each cue has one voice:
// a cue given again while its sound plays restarts it (the sound that was playing fades out
// within a few milliseconds instead of stopping dead), so a quick run of taps never piles up
// into noise. A cue takes effect at the start of the next buffer mixed.
//
// Pure arithmetic, no device: a sound device's callback mixes (whoever starts a cue holds the
// device's lock meanwhile), and MixCues makes a stream of cues at given frames in one go.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "binding/GameBinding.h"

namespace audio {

using binding::TCue;

// The synthesised samples of every cue of a game's cue list at one rate, made once.
class TSoundBank {
public:
    TSoundBank(const std::vector<binding::TCueSound>& cues, int rate);
    int Rate() const { return Rate_; }
    // The number of cues; a cue is a number below it.
    std::size_t Count() const { return Samples_.size(); }
    const std::vector<float>& Samples(TCue cue) const { return Samples_[cue]; }
    // How long the sound of `cue` lasts, in milliseconds, rounded up.
    int DurationMs(TCue cue) const;

private:
    int Rate_;
    std::vector<std::vector<float>> Samples_;
};

class TSoundMixer {
public:
    // The gain at the default volume: the loudest sound's loudest sample well below full
    // scale, so that several sounds at once stay clear of clipping.
    static constexpr float kVolume = 0.3f;
    // The player's volume in percent, 0 to 100 in steps of kVolumeStep. The gain follows
    // the cube of the percentage, as a desktop's volume does, for steps that sound alike,
    // and is kVolume at the default: at 100 % the loudest sound peaks at -1.2 dBFS.
    static constexpr int kDefaultVolume = 70;
    static constexpr int kVolumeStep = 10;
    static float GainOf(int percent);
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
    // Sets the volume (held within 0 to 100 %): the next buffer mixed is at its gain.
    void SetVolume(int percent);
    float Gain() const { return Gain_; }

private:
    struct TVoice {
        // The next frame of the sound; -1: not playing.
        long Position = -1;
        // A sound being faded out after a restart, and the frames of its fade left.
        long FadingPosition = -1;
        int FadeLeft = 0;
    };

    std::shared_ptr<const TSoundBank> Bank_;
    std::vector<TVoice> Voices_;
    float Gain_ = kVolume;
};

// A cue and the frame of the stream where its sound starts.
struct TCueAt {
    TCue Cue;
    std::uint64_t Frame;
};

// The stream of `frames` frames in which each of `cues` (in order of their frames) starts at
// its frame, mixed as TSoundMixer mixes; cues at or past the end are left out.
std::vector<float> MixCues(std::shared_ptr<const TSoundBank> bank, std::span<const TCueAt> cues,
                           std::size_t frames);

}  // namespace audio
