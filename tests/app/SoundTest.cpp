// The sounds, their mixer and the audio device's life: sounds that start and end at zero and
// stay well below full scale, a restarted sound that does not pile up, and a device that is
// open only while something sounds and fails quietly.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/InputMap.h"
#include "app/sound/Sound.h"
#include "audio/SoundMixer.h"
#include "game/Sounds.h"
#include "scene/Form.h"

namespace {

using audio::TSoundMixer;
using PlumwickUnit1::TCue;

// A cue of the game's as the binding numbers it.
constexpr binding::TCue Cue(TCue cue) { return static_cast<binding::TCue>(cue); }

// Ten milliseconds at this rate are 480 frames and 400 ms are 19200, the bounds the length checks
// below work out from it.
constexpr int kRate = 48000;

float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (const float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

// `frames` frames of the mixer, mixed in buffers of `buffer` frames.
std::vector<float> MixFrames(TSoundMixer& mixer, std::size_t frames, std::size_t buffer = 512) {
    // The last buffer is cut to what is left: 1300 frames in buffers of 512 are mixed as 512, 512
    // and 276. `buffer` must not be 0, or the loop would never move on.
    std::vector<float> out(frames);
    for (std::size_t at = 0; at < frames; at += buffer)
        mixer.Mix(std::span<float>(out).subspan(at, std::min(buffer, frames - at)));
    return out;
}

// A key's event as SDL gives it.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
}

std::shared_ptr<const audio::TSoundBank> Bank() {
    static const auto bank =
        std::make_shared<const audio::TSoundBank>(PlumwickUnit1::CueSounds(), kRate);
    return bank;
}

TEST(SoundSynth, EveryCueIsShortStartsAndEndsAtZeroAndIsTheSameEachTime) {
    std::vector<std::vector<float>> all;
    for (const TCue cue : PlumwickUnit1::kCues) {
        SCOPED_TRACE(std::string(PlumwickUnit1::CueName(cue)));
        const std::vector<float> samples = PlumwickUnit1::SynthesiseCue(cue, kRate);
        ASSERT_GT(samples.size(), std::size_t{kRate / 100});
        EXPECT_LE(samples.size(), std::size_t{kRate * 4 / 10});
        EXPECT_EQ(samples.front(), 0.0f);
        EXPECT_EQ(samples.back(), 0.0f);
        EXPECT_LE(Peak(samples), 1.0f);
        EXPECT_GE(Peak(samples), 0.5f);
        // No jump a speaker would click at: a step between neighbours is a fraction of the
        // peak, as the sounds' highest tones (below 3 kHz) allow.
        float step = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            step = std::max(step, std::abs(samples[i] - samples[i - 1]));
        EXPECT_LT(step, 0.6f);
        EXPECT_EQ(samples, PlumwickUnit1::SynthesiseCue(cue, kRate));
        for (const auto& other : all) EXPECT_NE(samples, other);
        all.push_back(samples);
    }
}

TEST(SoundMixer, SilenceIsExactZeros) {
    TSoundMixer mixer(Bank());
    // Filled with ones, so that a Mix that added to the buffer or left it untouched when nothing
    // sounds would show.
    std::vector<float> out(512, 1.0f);
    mixer.Mix(out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_FALSE(mixer.Sounding());
}

TEST(SoundMixer, ALoneCueIsItsSoundAtTheVolumeWhateverTheBuffers) {
    for (const std::size_t buffer : {std::size_t{1}, std::size_t{100}, std::size_t{512}}) {
        for (const TCue cue : PlumwickUnit1::kCues) {
            SCOPED_TRACE(std::string(PlumwickUnit1::CueName(cue)) + " in buffers of " +
                         std::to_string(buffer));
            TSoundMixer mixer(Bank());
            mixer.Start(Cue(cue));
            const std::vector<float>& samples = Bank()->Samples(Cue(cue));
            const std::vector<float> out = MixFrames(mixer, samples.size() + 700, buffer);
            for (std::size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(out[i], TSoundMixer::kVolume * samples[i]) << "frame " << i;
            EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(samples.size()), out.end(),
                                    [](float s) { return s == 0.0f; }));
            EXPECT_FALSE(mixer.Sounding());
            EXPECT_FLOAT_EQ(Peak(out), TSoundMixer::kVolume * Peak(samples));
        }
    }
}

double Dbfs(float peak) { return 20 * std::log10(peak); }

// The volume scales every sound by its gain, from the next buffer on: the default is the gain
// the sounds always had, 100 % takes the loudest sound to just below full scale, 0 is silence,
// and a figure out of range is held at its end.
TEST(SoundMixer, TheVolumeSetsTheGainOfTheNextBuffer) {
    float loudest = 0;
    binding::TCue loudestCue = 0;
    for (binding::TCue cue = 0; cue < Bank()->Count(); ++cue) {
        if (Peak(Bank()->Samples(cue)) > loudest) {
            loudest = Peak(Bank()->Samples(cue));
            loudestCue = cue;
        }
    }
    const struct {
        int Percent;
        double LowDb, HighDb;  // where the loudest sound's peak lies
    } rows[] = {{100, -1.5, -0.9}, {120, -1.5, -0.9}, {70, -10.5, -10.4}, {50, -19.5, -19}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Percent);
        TSoundMixer mixer(Bank());
        mixer.SetVolume(row.Percent);
        mixer.Start(loudestCue);
        const float peak = Peak(MixFrames(mixer, Bank()->Samples(loudestCue).size()));
        EXPECT_GE(Dbfs(peak), row.LowDb);
        EXPECT_LE(Dbfs(peak), row.HighDb);
        EXPECT_FLOAT_EQ(peak, TSoundMixer::GainOf(row.Percent) * loudest);
    }
    EXPECT_EQ(TSoundMixer::GainOf(TSoundMixer::kDefaultVolume), TSoundMixer::kVolume);
    EXPECT_EQ(TSoundMixer(Bank()).Gain(), TSoundMixer::kVolume) << "a new mixer is at the default";
    // Each step louder is louder.
    for (int percent = 0; percent < 100; percent += TSoundMixer::kVolumeStep)
        EXPECT_LT(TSoundMixer::GainOf(percent), TSoundMixer::GainOf(percent + 10)) << percent;

    // Turned down to nothing while a sound plays: the buffer after is silent.
    TSoundMixer mixer(Bank());
    mixer.Start(Cue(TCue::Crash));
    const std::vector<float> before = MixFrames(mixer, 512);
    mixer.SetVolume(-5);
    const std::vector<float> after = MixFrames(mixer, 512);
    EXPECT_GT(Peak(before), 0);
    EXPECT_EQ(Peak(after), 0);
    EXPECT_TRUE(mixer.Sounding()) << "the sound plays on, unheard";
}

TEST(SoundMixer, ARestartedSoundFadesTheOldOneOutAndNeverDoubles) {
    const std::vector<float>& wing = Bank()->Samples(Cue(TCue::Wing));
    const std::size_t restartAt = 1024;
    ASSERT_GT(wing.size(), restartAt + TSoundMixer::kFadeFrames);
    TSoundMixer mixer(Bank());
    mixer.Start(Cue(TCue::Wing));
    MixFrames(mixer, restartAt);
    mixer.Start(Cue(TCue::Wing));
    const std::vector<float> out = MixFrames(mixer, wing.size() + 512);
    for (std::size_t i = 0; i < wing.size(); ++i) {
        const float fresh = TSoundMixer::kVolume * wing[i];
        if (i < TSoundMixer::kFadeFrames) {
            // The old sound goes on underneath, fading: never louder than it was.
            const float old = out[i] - fresh;
            ASSERT_LE(std::abs(old), TSoundMixer::kVolume * std::abs(wing[restartAt + i]) + 1e-6f)
                << "frame " << i;
        } else {
            ASSERT_EQ(out[i], fresh) << "frame " << i;
        }
    }
    EXPECT_FALSE(mixer.Sounding());
}

TEST(SoundMixer, ACueGivenTwiceBeforeItIsHeardStartsOnce) {
    TSoundMixer once(Bank()), twice(Bank());
    once.Start(Cue(TCue::Point));
    twice.Start(Cue(TCue::Point));
    twice.Start(Cue(TCue::Point));
    EXPECT_EQ(MixFrames(once, 4096), MixFrames(twice, 4096));
}

TEST(SoundMixer, CuesAtOnceAddUpAndStayWithinFullScale) {
    TSoundMixer all(Bank());
    std::vector<float> sum(8192, 0.0f);
    for (const TCue cue : PlumwickUnit1::kCues) {
        all.Start(Cue(cue));
        TSoundMixer alone(Bank());
        alone.Start(Cue(cue));
        const std::vector<float> part = MixFrames(alone, sum.size());
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += part[i];
    }
    const std::vector<float> out = MixFrames(all, sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], std::clamp(sum[i], -1.0f, 1.0f)) << "frame " << i;
    EXPECT_LE(Peak(out), 1.0f);
}

// A stream made whole hears each cue from its very frame, wherever a device's buffers would
// have fallen: silence before it, then its sound at the volume; cues at once add up; a cue at
// or past the end is not heard.
TEST(SoundMixer, CuesAtFramesStartThereInAStreamMadeWhole) {
    constexpr std::size_t frames = 20000;
    const auto lone = [](TCue cue, std::size_t at) {
        std::vector<float> out(frames, 0.0f);
        const std::vector<float>& samples = Bank()->Samples(Cue(cue));
        for (std::size_t i = 0; i < samples.size() && at + i < frames; ++i)
            out[at + i] = TSoundMixer::kVolume * samples[i];
        return out;
    };
    const std::vector<audio::TCueAt> wing = {{Cue(TCue::Wing), 101}, {Cue(TCue::Crash), frames}};
    EXPECT_EQ(audio::MixCues(Bank(), wing, frames), lone(TCue::Wing, 101));

    const std::vector<audio::TCueAt> both = {{Cue(TCue::Wing), 101}, {Cue(TCue::Point), 777}};
    const std::vector<float> out = audio::MixCues(Bank(), both, frames);
    const std::vector<float> a = lone(TCue::Wing, 101), b = lone(TCue::Point, 777);
    ASSERT_EQ(out.size(), frames);
    for (std::size_t i = 0; i < frames; ++i)
        ASSERT_FLOAT_EQ(out[i], std::clamp(a[i] + b[i], -1.0f, 1.0f)) << "frame " << i;
}

TEST(MuteKey, IsMAloneAndNotHeld) {
    struct TCase {
        SDL_Keycode Key;
        Uint16 Mod;
        Uint8 Repeat;
        Uint32 Type;
        bool Mute;
    } cases[] = {
        {SDLK_m, KMOD_NONE, 0, SDL_KEYDOWN, true},
        {SDLK_m, KMOD_LSHIFT, 0, SDL_KEYDOWN, true},
        {SDLK_m, KMOD_NUM | KMOD_CAPS, 0, SDL_KEYDOWN, true},
        {SDLK_m, KMOD_NONE, 1, SDL_KEYDOWN, false},
        {SDLK_m, KMOD_NONE, 0, SDL_KEYUP, false},
        {SDLK_m, KMOD_LCTRL, 0, SDL_KEYDOWN, false},
        {SDLK_m, KMOD_RALT, 0, SDL_KEYDOWN, false},
        {SDLK_m, KMOD_LGUI, 0, SDL_KEYDOWN, false},
        {SDLK_n, KMOD_NONE, 0, SDL_KEYDOWN, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(app::IsMuteKey(KeyEvent(c.Type, c.Key, c.Mod, c.Repeat)), c.Mute)
            << SDL_GetKeyName(c.Key) << " mod " << c.Mod << " repeat " << int{c.Repeat} << " type "
            << c.Type;
    }
}

// The volume keys: - down, + or = up (the main keys and the keypad's), with Shift too (+ is
// Shift and = on many layouts); not held, nor with Ctrl, Alt or the system key.
TEST(VolumeKeys, MinusStepsDownPlusAndEqualsUp) {
    struct TCase {
        SDL_Keycode Key;
        Uint16 Mod;
        Uint8 Repeat;
        Uint32 Type;
        int Steps;
    } cases[] = {
        {SDLK_MINUS, KMOD_NONE, 0, SDL_KEYDOWN, -1},  {SDLK_KP_MINUS, KMOD_NUM, 0, SDL_KEYDOWN, -1},
        {SDLK_EQUALS, KMOD_NONE, 0, SDL_KEYDOWN, 1},  {SDLK_EQUALS, KMOD_LSHIFT, 0, SDL_KEYDOWN, 1},
        {SDLK_PLUS, KMOD_RSHIFT, 0, SDL_KEYDOWN, 1},  {SDLK_KP_PLUS, KMOD_NONE, 0, SDL_KEYDOWN, 1},
        {SDLK_MINUS, KMOD_NONE, 1, SDL_KEYDOWN, 0},   {SDLK_EQUALS, KMOD_NONE, 0, SDL_KEYUP, 0},
        {SDLK_MINUS, KMOD_LCTRL, 0, SDL_KEYDOWN, 0},  {SDLK_EQUALS, KMOD_LALT, 0, SDL_KEYDOWN, 0},
        {SDLK_KP_PLUS, KMOD_RGUI, 0, SDL_KEYDOWN, 0}, {SDLK_m, KMOD_NONE, 0, SDL_KEYDOWN, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(app::VolumeKeySteps(KeyEvent(c.Type, c.Key, c.Mod, c.Repeat)), c.Steps)
            << SDL_GetKeyName(c.Key) << " mod " << c.Mod << " repeat " << int{c.Repeat};
    }
}

// The device on one of SDL's audio drivers, on a clock of the test's.
class SoundDevice : public ::testing::Test {
protected:
    void TearDown() override {
        Sound.reset();
        unsetenv("SDL_AUDIODRIVER");
        SDL_Quit();
    }
    void Make(const char* driver, bool muted = false) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        Sound = std::make_unique<app::TSound>(
            muted, PlumwickUnit1::CueSounds(),
            [this](const std::string& line) { Lines.push_back(line); });
        Sound->SetClock([this] { return Now; });
    }
    static bool AudioUp() { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }
    // Whether the device's thread has opened or closed the device as asked, within a deadline.
    bool Settled() { return Sound->Settle(30000); }

    // Declared ahead of `Sound`, hence destroyed after it: the sound's callbacks use both `Now`
    // and `Lines` through `this`.
    std::uint64_t Now = 1000;
    std::vector<std::string> Lines;
    std::unique_ptr<app::TSound> Sound;
};

TEST_F(SoundDevice, NoDeviceIsOneLineAndSilenceAndTheGameGoesOn) {
    for (const char* driver : {"none", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        Lines.clear();
        Make(driver);
        for (int i = 0; i < 20; ++i)
            for (const TCue cue : PlumwickUnit1::kCues) Sound->Play(Cue(cue));
        ASSERT_TRUE(Settled());
        for (const TCue cue : PlumwickUnit1::kCues) Sound->Play(Cue(cue));
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_NE(Lines[0].find("no sound"), std::string::npos) << Lines[0];
        EXPECT_FALSE(Sound->DeviceOpen());
        EXPECT_FALSE(AudioUp());
        EXPECT_EQ(Sound->WaitMs(), -1);
        Sound->ToggleMute();
        Sound->ToggleMute();
        Sound->Play(Cue(TCue::Wing));
        EXPECT_EQ(Lines.size(), 1u);
    }
}

TEST_F(SoundDevice, TheDeviceIsOpenOnlyWhileSoundsPlayAndAQuietSpellAfter) {
    Make("dummy");
    EXPECT_FALSE(AudioUp()) << "audio started before any sound was wanted";
    EXPECT_EQ(Sound->WaitMs(), -1);
    Sound->Play(Cue(TCue::Wing));
    ASSERT_TRUE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_NE(Sound->Device(), 0u);
    EXPECT_TRUE(AudioUp());
    const int wing = Bank()->DurationMs(Cue(TCue::Wing));
    EXPECT_EQ(Sound->WaitMs(), wing + static_cast<int>(app::TSound::kQuietMs));
    // A later, longer sound keeps it open until that one has been quiet long enough.
    Now += 50;
    Sound->Play(Cue(TCue::Bottom));
    const std::uint64_t closeAt =
        Now + static_cast<std::uint64_t>(Bank()->DurationMs(Cue(TCue::Bottom))) +
        app::TSound::kQuietMs;
    Now = closeAt - 1;
    Sound->Tick();
    EXPECT_TRUE(Sound->DeviceOpen());
    EXPECT_EQ(Sound->WaitMs(), 1);
    Now = closeAt;
    EXPECT_EQ(Sound->WaitMs(), 0);
    Sound->Tick();
    EXPECT_FALSE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AudioUp()) << "SDL's audio left running while nothing sounds";
    EXPECT_EQ(Sound->WaitMs(), -1);
    // The next cue opens it again.
    Sound->Play(Cue(TCue::Point));
    EXPECT_TRUE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_NE(Sound->Device(), 0u);
    EXPECT_TRUE(Lines.empty());
}

TEST_F(SoundDevice, MutedPlaysNothingAndOpensNothing) {
    Make("dummy", true);
    Sound->Play(Cue(TCue::Wing));
    EXPECT_FALSE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AudioUp());
    Sound->ToggleMute();
    Sound->Play(Cue(TCue::Wing));
    EXPECT_TRUE(Sound->DeviceOpen());
    // Muting silences at once.
    Sound->ToggleMute();
    EXPECT_TRUE(Sound->Muted());
    EXPECT_FALSE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AudioUp());
    EXPECT_TRUE(Lines.empty());
}

TEST_F(SoundDevice, ADeviceThatWentIsOpenedAgainByTheNextCue) {
    Make("dummy");
    Sound->Play(Cue(TCue::Wing));
    ASSERT_TRUE(Settled());
    ASSERT_NE(Sound->Device(), 0u);
    SDL_Event gone{};
    gone.type = SDL_AUDIODEVICEREMOVED;
    gone.adevice.which = Sound->Device() + 1;
    EXPECT_TRUE(Sound->Handle(gone));
    EXPECT_TRUE(Sound->DeviceOpen()) << "another device's removal closed ours";
    gone.adevice.iscapture = 1;
    gone.adevice.which = Sound->Device();
    Sound->Handle(gone);
    EXPECT_TRUE(Sound->DeviceOpen()) << "a capture device's removal closed ours";
    gone.adevice.iscapture = 0;
    Sound->Handle(gone);
    EXPECT_FALSE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AudioUp());
    Sound->Play(Cue(TCue::Crash));
    EXPECT_TRUE(Sound->DeviceOpen());
    ASSERT_TRUE(Settled());
    EXPECT_NE(Sound->Device(), 0u);
    EXPECT_TRUE(Lines.empty());
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(Sound->Handle(key));
}

// SDL's disk driver into a pipe that is not read: the open waits for a reader, and the close
// for the write of a buffer into a full pipe. Neither holds the cues nor the end: the device is
// left, with one line, and the rest is silent; once the pipe is read the device closes.
TEST_F(SoundDevice, ADeviceThatBlocksHoldsNeitherTheCuesNorTheEnd) {
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "the pipe stops being read" : "nobody reads the pipe");
        char dir[] = "/tmp/plumwick-sound-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        const std::string fifo = std::string(dir) + "/stream";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
        Lines.clear();
        Make("disk");
        int reader = -1;
        if (opened) {
            // A reader that takes nothing: the device's buffers fill the pipe, then its write
            // waits.
            reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            Sound->Play(Cue(TCue::Wing));
            ASSERT_TRUE(Settled());
            const int size = ::fcntl(reader, F_GETPIPE_SZ);
            const int buffer = app::TSound::kBufferFrames * static_cast<int>(sizeof(float));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            int queued = 0;
            while (::ioctl(reader, FIONREAD, &queued) == 0 && queued + buffer <= size &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_GT(queued + buffer, size) << "the pipe did not fill";
        }
        Sound->Play(Cue(TCue::Wing));
        Sound->Play(Cue(TCue::Point));
        EXPECT_TRUE(Sound->DeviceOpen());
        if (!opened) {
            // The device's thread is held in the open.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!Sound->DeviceBusy() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_TRUE(Sound->DeviceBusy()) << "the device was not being opened";
        }
        EXPECT_FALSE(Sound->Stop()) << "the device closed";
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_NE(Lines[0].find("did not close"), std::string::npos) << Lines[0];
        Sound->Play(Cue(TCue::Crash));
        EXPECT_FALSE(Sound->DeviceOpen());
        EXPECT_EQ(Sound->WaitMs(), -1);
        // Read to its end, the pipe lets the device close.
        std::thread drain([&fifo, reader] {
            const int fd = reader >= 0 ? reader : ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            char sink[65536];
            while (::read(fd, sink, sizeof sink) > 0) {
            }
            ::close(fd);
        });
        EXPECT_TRUE(Settled());
        drain.join();
        EXPECT_FALSE(AudioUp());
        EXPECT_EQ(Lines.size(), 1u);
        Sound.reset();
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove_all(dir);
    }
}

// The application runs the sound on the loop's clock: a test's clock given to the application
// times the quiet spell of a cue played while the form is made, and once Run has returned the
// sound, which the application keeps, reads no clock of the loop's.
TEST_F(SoundDevice, TheApplicationGivesTheSoundTheLoopsClock) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::uint64_t now = 50000;
    int waitMs = -2;
    const int quiet = Bank()->DurationMs(Cue(TCue::Wing)) + static_cast<int>(app::TSound::kQuietMs);
    app::TApplication application;
    application.SetSound(std::make_unique<app::TSound>(false, PlumwickUnit1::CueSounds()));
    app::TSound& sound = *application.Sound();
    {
        application.Clock = [&now] { return now; };
        application.Initialize();
        application.CreateForm([&] {
            sound.Play(Cue(TCue::Wing));
            now += 100;
            waitMs = sound.WaitMs();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return std::make_unique<scene::TForm>();
        });
        application.Run();
        EXPECT_EQ(application.ExitCode(), 0);
    }
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(waitMs, quiet - 100);
    EXPECT_FALSE(sound.DeviceOpen()) << "Run left the device open";
    sound.Play(Cue(TCue::Wing));
    EXPECT_EQ(sound.WaitMs(), quiet);
    sound.CloseDevice();
}

}  // namespace
