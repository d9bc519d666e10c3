#include "app/sound/Sound.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

namespace app {

namespace {

void PrintNothing(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own errors on standard error, several lines for a machine without
// a card, where SDL's one message says it all. Its printer is a setting of the library, which
// SDL loads by name: the same library is loaded here, for good, and told to print nothing.
void QuietAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        using TPrinter = void (*)(const char*, int, const char*, int, const char*, ...);
        using TSetPrinter = int (*)(TPrinter);
        if (auto* set = reinterpret_cast<TSetPrinter>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&PrintNothing);
        return true;
    }();
    static_cast<void>(done);
}

}  // namespace

binding::TCueSink TSound::Cues() {
    return [this](TCue cue) { Play(cue); };
}

TSound::TSound(bool muted, std::vector<binding::TCueSound> cues, TReport report)
    : Report_(report ? std::move(report)
                     : TReport([](const std::string& line) {
                           std::fprintf(stderr, "plumwick: %s\n", line.c_str());
                       })),
      CueList_(std::move(cues)),
      Muted_(muted) {}

void TSound::Prepare() {
    if (Bank_) return;
    Bank_ = std::make_shared<audio::TSoundBank>(CueList_, kRate);
    Mixer_.emplace(Bank_);
}

TSound::~TSound() { CloseDevice(); }

void TSound::Play(TCue cue) {
    if (Muted_ || Failed_) return;
    Prepare();
    const bool opening = !Device_;
    if (opening && !OpenDevice()) return;
    ++Cues_;
    SDL_LockAudioDevice(Device_);
    Mixer_->Start(cue);
    SDL_UnlockAudioDevice(Device_);
    // A device opened for this cue starts with it: its first buffer holds the sound.
    if (opening) SDL_PauseAudioDevice(Device_, 0);
    QuietAtMs_ = std::max(QuietAtMs_,
                          Now() + static_cast<std::uint64_t>(Bank_->DurationMs(cue)) + kQuietMs);
}

void TSound::SetMuted(bool muted) {
    if (muted == Muted_) return;
    Muted_ = muted;
    if (Muted_) CloseDevice();
}

bool TSound::OpenDevice() {
    const Uint64 start = SDL_GetPerformanceCounter();
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Fail(std::string("no sound: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &TSound::Mix;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device takes, and the mixer always
    // fills buffers of this format and size.
    Device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (Device_ == 0) {
        Fail(std::string("no sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mixer_->Clear();
    ++Opens_;
    const Uint64 us =
        (SDL_GetPerformanceCounter() - start) * 1000000 / SDL_GetPerformanceFrequency();
    LongestOpenUs_ = std::max<std::uint64_t>(LongestOpenUs_, us);
    QuietAtMs_ = 0;
    return true;
}

void TSound::CloseDevice() {
    if (!Device_) return;
    SDL_CloseAudioDevice(Device_);
    Device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Mixer_->Clear();
}

void TSound::Fail(const std::string& why) {
    Failed_ = true;
    Report_(why + "; the game goes on silent");
}

bool TSound::Handle(const SDL_Event& event) {
    if (event.type == SDL_AUDIODEVICEREMOVED) {
        // The device went: the next cue opens the default one again, if there is one.
        if (Device_ && !event.adevice.iscapture && event.adevice.which == Device_) CloseDevice();
        return true;
    }
    return event.type == SDL_AUDIODEVICEADDED;
}

int TSound::WaitMs() const {
    if (!Device_) return -1;
    const std::uint64_t now = Now();
    if (now >= QuietAtMs_) return 0;
    return static_cast<int>(
        std::min<std::uint64_t>(QuietAtMs_ - now, std::numeric_limits<int>::max()));
}

void TSound::Tick() {
    if (Device_ && Now() >= QuietAtMs_) CloseDevice();
}

void TSound::Mix(void* self, Uint8* stream, int bytes) {
    auto* sound = static_cast<TSound*>(self);
    sound->Mixer_->Mix(std::span<float>(reinterpret_cast<float*>(stream),
                                       static_cast<std::size_t>(bytes) / sizeof(float)));
}

std::string TSound::Summary() const {
    const std::uint64_t tenths = (LongestOpenUs_ + 50) / 100;
    return "sound: " + std::to_string(Cues_) + " cues played, device opened " +
           std::to_string(Opens_) + " times, longest opening " + std::to_string(tenths / 10) +
           "." + std::to_string(tenths % 10) + " ms";
}

}  // namespace app
