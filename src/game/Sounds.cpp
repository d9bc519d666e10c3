#include "game/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace PlumwickUnit1 {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A rise from 0 over `attack` seconds, then an exponential fall with time constant `decay`,
// faded to exactly 0 over the last `release` seconds of `length`.
double Envelope(double t, double length, double attack, double decay, double release) {
    if (t < 0 || t >= length) return 0;
    double level = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    const double left = length - t;
    if (left < release) level *= left / release;
    return level;
}

// The noise of the sounds: the same every time, so that the program's sounds are too.
class TNoise {
public:
    explicit TNoise(std::uint32_t seed) : State_(seed) {}
    double Next() {
        State_ ^= State_ << 13;
        State_ ^= State_ >> 17;
        State_ ^= State_ << 5;
        return State_ / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t State_;
};

// A sine whose frequency glides exponentially from `from` to `to` over `length` seconds, read
// a sample at a time.
class TSweep {
public:
    TSweep(double from, double to, double length, int rate)
        : Frequency_(from),
          Step_(std::pow(to / from, 1.0 / (length * rate))),
          Glide_(static_cast<long>(length * rate)),
          Rate_(rate) {}
    double Next() {
        Phase_ += kTwoPi * Frequency_ / Rate_;
        if (Glide_-- > 0) Frequency_ *= Step_;
        return std::sin(Phase_);
    }

private:
    double Frequency_, Step_;
    long Glide_;
    int Rate_;
    double Phase_ = 0;
};

// One-pole low-pass: softens noise into a rush or a thud.
class TLowPass {
public:
    TLowPass(double cutoff, int rate) : A_(1 - std::exp(-kTwoPi * cutoff / rate)) {}
    double Next(double x) { return Y_ += A_ * (x - Y_); }

private:
    double A_;
    double Y_ = 0;
};

std::vector<float> Samples(double length, int rate) {
    return std::vector<float>(static_cast<std::size_t>(std::ceil(length * rate)), 0.0f);
}

// A soft whoosh: low-passed noise and a falling low tone, short.
std::vector<float> Wing(int rate) {
    constexpr double kLength = 0.11;
    auto out = Samples(kLength, rate);
    TNoise noise(0x5eed0001);
    TLowPass air(900, rate);
    TSweep tone(420, 220, kLength, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = Envelope(t, kLength, 0.008, 0.035, 0.01);
        out[i] = static_cast<float>(env * (1.2 * air.Next(noise.Next()) + 0.5 * tone.Next()));
    }
    return out;
}

// A bright two-note chime, the second a fifth above the first.
std::vector<float> Point(int rate) {
    constexpr double kLength = 0.24, kSecond = 0.07;
    auto out = Samples(kLength, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        auto note = [t](double f, double start, double length) {
            const double u = t - start;
            const double env = Envelope(u, length, 0.004, 0.05, 0.02);
            return env * (std::sin(kTwoPi * f * u) + 0.25 * std::sin(kTwoPi * 2 * f * u));
        };
        out[i] = static_cast<float>(note(988, 0, kSecond + 0.02) +
                                    note(1480, kSecond, kLength - kSecond));
    }
    return out;
}

// A dull knock: a low tone dropping fast under a short burst of muffled noise.
std::vector<float> Crash(int rate) {
    constexpr double kLength = 0.3;
    auto out = Samples(kLength, rate);
    TNoise noise(0x5eed0003);
    TLowPass muffle(900, rate);
    TSweep thud(160, 45, 0.2, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double knock = Envelope(t, kLength, 0.003, 0.06, 0.03) * thud.Next();
        const double rattle =
            Envelope(t, kLength, 0.002, 0.03, 0.03) * muffle.Next(noise.Next()) * 3;
        out[i] = static_cast<float>(0.8 * knock + 0.6 * rattle);
    }
    return out;
}

// A falling tone that ends in a soft bump: the bird down on the ground.
std::vector<float> Bottom(int rate) {
    constexpr double kLength = 0.32;
    auto out = Samples(kLength, rate);
    TSweep fall(520, 110, 0.26, rate);
    TNoise noise(0x5eed0004);
    TLowPass muffle(400, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double tone = Envelope(t, kLength, 0.01, 0.12, 0.04) * fall.Next();
        const double bump =
            Envelope(t - 0.2, kLength - 0.2, 0.004, 0.04, 0.03) * muffle.Next(noise.Next()) * 6;
        out[i] = static_cast<float>(0.7 * tone + 0.5 * bump);
    }
    return out;
}

// A short, soft tick.
std::vector<float> Click(int rate) {
    constexpr double kLength = 0.035;
    auto out = Samples(kLength, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double tone = std::sin(kTwoPi * 1600 * t) + 0.3 * std::sin(kTwoPi * 2400 * t);
        out[i] = static_cast<float>(Envelope(t, kLength, 0.001, 0.008, 0.005) * tone);
    }
    return out;
}

// Scaled so that the loudest sample is `level` in magnitude, the last one exactly 0.
std::vector<float> Normalised(std::vector<float> samples, float level) {
    float peak = 0;
    for (const float s : samples) peak = std::max(peak, std::abs(s));
    if (peak > 0)
        for (float& s : samples) s *= level / peak;
    if (!samples.empty()) samples.back() = 0;
    return samples;
}

}  // namespace

std::vector<float> SynthesiseCue(TCue cue, int rate) {
    // The wing, heard with every tap, and the click are softer than what happens to the bird.
    switch (cue) {
        case TCue::Wing: return Normalised(Wing(rate), 0.6f);
        case TCue::Point: return Normalised(Point(rate), 0.9f);
        case TCue::Crash: return Normalised(Crash(rate), 1.0f);
        case TCue::Bottom: return Normalised(Bottom(rate), 0.9f);
        case TCue::Click: return Normalised(Click(rate), 0.6f);
    }
    return {};
}

std::vector<binding::TCueSound> CueSounds() {
    std::vector<binding::TCueSound> sounds;
    for (const TCue cue : kCues)
        sounds.push_back({CueName(cue), [cue](int rate) { return SynthesiseCue(cue, rate); }});
    return sounds;
}

}  // namespace PlumwickUnit1
