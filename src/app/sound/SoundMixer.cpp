/*
 * Synthesises one sample buffer per cue up front, then mixes them on demand into mono float
 * blocks. Each cue has a single voice: Start rewinds it, and Mix advances it and adds it to the
 * output. Nothing here locks, so callers must keep Start, Mix and Clear from overlapping.
 */
#include "app/sound/SoundMixer.h"

#include <algorithm>
#include <cmath>

#include "app/sound/SoundSynth.h"

namespace app {

TSoundBank::TSoundBank(int rate) : Rate_(rate) {
    for (const TCue cue : kCues) Samples_[Index(cue)] = SynthesiseCue(cue, rate);
}

int TSoundBank::DurationMs(TCue cue) const {
    const auto frames = static_cast<long>(Samples(cue).size());
    // Rounds up so the sound is never reported shorter than it is: 100 frames at 48000 Hz give 3
    // ms, not 2.
    return static_cast<int>((frames * 1000 + Rate_ - 1) / Rate_);
}

TSoundMixer::TSoundMixer(std::shared_ptr<const TSoundBank> bank) : Bank_(std::move(bank)) {}

void TSoundMixer::Start(TCue cue) {
    TVoice& voice = Voices_[TSoundBank::Index(cue)];
    // A sound not yet heard at all needs no fade: it simply starts at the next buffer.
    if (voice.Position > 0) {
        // The interrupted sound fades out under the new one, avoiding a click; a tail still fading
        // from an earlier restart is dropped.
        voice.FadingPosition = voice.Position;
        voice.FadeLeft = kFadeFrames;
    }
    voice.Position = 0;
}

void TSoundMixer::Mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (const TCue cue : kCues) {
        TVoice& voice = Voices_[TSoundBank::Index(cue)];
        const std::vector<float>& samples = Bank_->Samples(cue);
        const auto length = static_cast<long>(samples.size());
        for (float& frame : out) {
            float value = 0;
            if (voice.Position >= 0) {
                value += samples[static_cast<std::size_t>(voice.Position)];
                if (++voice.Position >= length) voice.Position = -1;
            }
            if (voice.FadeLeft > 0) {
                // Starts at exactly 1, so the old sound continues without a jump.
                const float gain = static_cast<float>(voice.FadeLeft) / kFadeFrames;
                value += gain * samples[static_cast<std::size_t>(voice.FadingPosition)];
                // The samples may run out before the fade does.
                if (++voice.FadingPosition >= length || --voice.FadeLeft == 0) {
                    voice.FadeLeft = 0;
                    voice.FadingPosition = -1;
                }
            }
            frame += kVolume * value;
        }
    }
    // Clamped only after summing, as overlapping cues can exceed full scale.
    for (float& frame : out) frame = std::clamp(frame, -1.0f, 1.0f);
}

bool TSoundMixer::Sounding() const {
    return std::any_of(Voices_.begin(), Voices_.end(),
                       [](const TVoice& v) { return v.Position >= 0 || v.FadeLeft > 0; });
}

void TSoundMixer::Clear() { Voices_ = {}; }

}  // namespace app
