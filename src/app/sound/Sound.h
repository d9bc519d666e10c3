// The program's sound: the game's cues played through SDL's audio, and the audio device's life.
//
// The device is open only while something sounds: it is opened (and SDL's audio started) by
// the first cue after a quiet spell and closed again, SDL's audio with it, once the last
// sound has been quiet for a while. SDL keeps a thread running for an open device, paused or
// not, and some of its back ends one more for the whole time its audio is up; closed, nothing
// of the sound wakes the processor while the game waits.
//
// The device is opened and closed on a thread of the sound's own, never on the caller's: a
// device that blocks (a sound server that hangs, a driver writing into a pipe nobody reads)
// holds that thread only, and the caller's cues go on into a mixer that nobody hears. The end
// waits a limited time for the device to close, then leaves it to the end of the process.
//
// A device that cannot be had (no sound server, no card, a driver that does not exist) costs
// one line on standard error and the program goes on silent; so does one that cannot be
// opened again after it went away.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "audio/SoundMixer.h"
#include "binding/GameBinding.h"

namespace app {

using binding::TCue;

class TSound {
public:
    using TClock = std::function<std::uint64_t()>;
    using TReport = std::function<void(const std::string& line)>;

    // The stream's rate and the device's buffer: about 11 ms of sound, so that a cue is heard
    // within a buffer or two of the step that gave it.
    static constexpr int kRate = 48000;
    static constexpr int kBufferFrames = 512;
    // How long the device stays open after the last sound ended: through a game, where a
    // sound comes every second or more often, it stays open.
    static constexpr std::uint64_t kQuietMs = 1500;
    // How long the end waits for the device to close.
    static constexpr int kStopMs = 500;

    // Plays the sounds of the game's cue list `cues`. `report` takes the one line about a
    // device that failed (standard error unless given).
    TSound(bool muted, std::vector<binding::TCueSound> cues, TReport report = {});
    ~TSound();
    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    // The millisecond counter the quiet spell is timed on: the loop's, given by the loop that
    // runs the sound, or a test's. Without one the time stands at 0.
    void SetClock(TClock clock) { Clock_ = std::move(clock); }

    // Synthesises the sounds, a few milliseconds of arithmetic, unless done before: the first
    // cue does it otherwise.
    void Prepare();
    // Plays the sound of `cue` from its start, unless muted or without a device.
    void Play(TCue cue);
    // Where a game's form gives its cues (TGameBinding::MakeForm): each plays its sound.
    binding::TCueSink Cues();

    // The volume in percent (TSoundMixer's): held within 0 to 100, heard from the next
    // buffer. Step changes it by `steps` of TSoundMixer::kVolumeStep.
    void SetVolume(int percent);
    void StepVolume(int steps) { SetVolume(Volume_ + steps * audio::TSoundMixer::kVolumeStep); }
    int Volume() const { return Volume_; }

    // Muting silences at once and closes the device.
    void SetMuted(bool muted);
    void ToggleMute() { SetMuted(!Muted_); }
    bool Muted() const { return Muted_; }

    // Takes SDL's audio device events; returns whether the event was one.
    bool Handle(const SDL_Event& event);
    // How long the loop may sleep before the device is due to close: -1 while it is closed.
    int WaitMs() const;
    // Closes the device once it has been quiet long enough.
    void Tick();

    // Whether the device is open, or asked to open: from the first cue until it closes.
    bool DeviceOpen() const;
    // SDL's id of the open device; 0 while it is closed or not open yet.
    SDL_AudioDeviceID Device() const;
    // Closes the device, and SDL's audio with it; the next cue opens them again. Returns at
    // once: the device's thread closes it.
    void CloseDevice();
    // Whether the device's thread is in SDL, opening or closing the device: where a device
    // that blocks holds it.
    bool DeviceBusy() const;
    // Waits at most `timeoutMs` for the device's thread to have done what was asked (the device
    // open or closed, or found missing); returns whether it has.
    bool Settle(int timeoutMs);
    // Closes the device and waits for it at most kStopMs. A device that does not close by then
    // is left to the end of the process, with one line, and the sound is silent from then on.
    // Returns whether SDL's audio is down: when it is not, SDL's audio must not be touched
    // again (SDL_Quit would wait for the device).
    bool Stop();
    // What the sound did, for the closing figures.
    std::string Summary() const;

private:
    // What the caller, the device's thread and SDL's audio thread share.
    struct TShared;
    static void Work(const std::shared_ptr<TShared>& shared);
    static void Mix(void* shared, Uint8* stream, int bytes);
    // Tells the device's failure, once, on the caller's thread.
    void TellFailure();
    void Abandon();
    std::uint64_t Now() const { return Clock_ ? Clock_() : 0; }

    TClock Clock_;
    TReport Report_;
    std::vector<binding::TCueSound> CueList_;
    // Both made by Prepare.
    std::shared_ptr<const audio::TSoundBank> Bank_;
    std::optional<audio::TSoundMixer> Mixer_;
    bool Muted_;
    int Volume_ = audio::TSoundMixer::kDefaultVolume;
    // The device did not close in time: the rest of the run is silent, SDL's audio left alone.
    bool Abandoned_ = false;
    // When the open device may close.
    std::uint64_t QuietAtMs_ = 0;
    std::uint64_t Cues_ = 0;

    std::shared_ptr<TShared> Shared_;
    // The device's thread, started by the first cue.
    std::thread Worker_;
};

}  // namespace app
