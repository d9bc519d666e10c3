#include "audio/SoundMixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

TSoundBank::TSoundBank(const std::vector<binding::TCueSound>& cues, int rate) : Rate_(rate) {
    Samples_.reserve(cues.size());
    for (const binding::TCueSound& cue : cues) Samples_.push_back(cue.Synthesise(rate));
}

int TSoundBank::DurationMs(TCue cue) const {
    const auto frames = static_cast<long>(Samples(cue).size());
    return static_cast<int>((frames * 1000 + Rate_ - 1) / Rate_);
}

TSoundMixer::TSoundMixer(std::shared_ptr<const TSoundBank> bank)
    : Bank_(std::move(bank)), Voices_(Bank_->Count()) {}

float TSoundMixer::GainOf(int percent) {
    const double share = static_cast<double>(std::clamp(percent, 0, 100)) / kDefaultVolume;
    return static_cast<float>(kVolume * share * share * share);
}

void TSoundMixer::SetVolume(int percent) { Gain_ = GainOf(percent); }

void TSoundMixer::Start(TCue cue) {
    TVoice& voice = Voices_[cue];
    // A sound not yet heard at all needs no fade: it simply starts at the next buffer.
    if (voice.Position > 0) {
        voice.FadingPosition = voice.Position;
        voice.FadeLeft = kFadeFrames;
    }
    voice.Position = 0;
}

void TSoundMixer::Mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const float volume = Gain();
    bool sounded = false;
    for (TCue cue = 0; cue < Voices_.size(); ++cue) {
        TVoice& voice = Voices_[cue];
        // A voice that is silent adds nothing: the device's thread mixes a buffer for every
        // cue the game has, and most of them are silent at any time.
        if (voice.Position < 0 && voice.FadeLeft <= 0) continue;
        sounded = true;
        const std::vector<float>& samples = Bank_->Samples(cue);
        const auto length = static_cast<long>(samples.size());
        for (float& frame : out) {
            float value = 0;
            if (voice.Position >= 0) {
                value += samples[static_cast<std::size_t>(voice.Position)];
                if (++voice.Position >= length) voice.Position = -1;
            }
            if (voice.FadeLeft > 0) {
                const float gain = static_cast<float>(voice.FadeLeft) / kFadeFrames;
                value += gain * samples[static_cast<std::size_t>(voice.FadingPosition)];
                if (++voice.FadingPosition >= length || --voice.FadeLeft == 0) {
                    voice.FadeLeft = 0;
                    voice.FadingPosition = -1;
                }
            }
            frame += volume * value;
        }
    }
    if (sounded)
        for (float& frame : out) frame = std::clamp(frame, -1.0f, 1.0f);
}

bool TSoundMixer::Sounding() const {
    return std::any_of(Voices_.begin(), Voices_.end(),
                       [](const TVoice& v) { return v.Position >= 0 || v.FadeLeft > 0; });
}

void TSoundMixer::Clear() { std::fill(Voices_.begin(), Voices_.end(), TVoice{}); }

std::vector<float> MixCues(std::shared_ptr<const TSoundBank> bank, std::span<const TCueAt> cues,
                           std::size_t frames) {
    std::vector<float> out(frames);
    TSoundMixer mixer(std::move(bank));
    std::size_t done = 0;
    // Mixed up to each cue's frame, the cue started there: it is heard from that frame on.
    for (const TCueAt& cue : cues) {
        if (cue.Frame >= frames) break;
        const auto at = static_cast<std::size_t>(cue.Frame);
        if (at > done) {
            mixer.Mix(std::span<float>(out).subspan(done, at - done));
            done = at;
        }
        mixer.Start(cue.Cue);
    }
    mixer.Mix(std::span<float>(out).subspan(done));
    return out;
}

}  // namespace audio
