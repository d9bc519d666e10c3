#include "app/sound/Sound.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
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

struct TSound::TShared {
    std::mutex Mutex;
    std::condition_variable Wake;     // the device's thread: the wish changed, or the end
    std::condition_variable Settled;  // the caller: the device's thread did what was asked
    // The mixer SDL's audio thread mixes from while Feeding; cleared when the sound goes.
    audio::TSoundMixer* Mixer = nullptr;
    bool Feeding = false;
    // The caller's wish: the device open, and the end of the device's thread.
    bool Want = false;
    bool Quit = false;
    // The device's thread: in an SDL call, the device it has open, and its end.
    bool Busy = false;
    SDL_AudioDeviceID Id = 0;
    bool Ended = false;
    // No device could be had: the rest of the run is silent. Why, until told.
    bool Failed = false;
    std::optional<std::string> Failure;
    std::uint64_t Opens = 0;
    std::uint64_t LongestOpenUs = 0;

    bool Done() const { return Ended || (!Busy && (Id != 0) == (Want && !Failed)); }
};

namespace {

// Opens SDL's audio and its default device for `shared`, paused; returns the device, or 0 with
// the reason in `why`. On the device's thread.
SDL_AudioDeviceID OpenDevice(void* shared, SDL_AudioCallback mix, std::string& why) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound: ") + SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = TSound::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = TSound::kBufferFrames;
    want.callback = mix;
    want.userdata = shared;
    // No changes allowed: SDL converts to whatever the device takes, and the mixer always
    // fills buffers of this format and size.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        why = std::string("no sound: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return id;
}

}  // namespace

TSound::TSound(bool muted, std::vector<binding::TCueSound> cues, TReport report)
    : Report_(report ? std::move(report) : TReport([](const std::string& line) {
          std::fprintf(stderr, "plumwick: %s\n", line.c_str());
      })),
      CueList_(std::move(cues)),
      Muted_(muted),
      Shared_(std::make_shared<TShared>()) {}

void TSound::Prepare() {
    if (Bank_) return;
    Bank_ = std::make_shared<audio::TSoundBank>(CueList_, kRate);
    Mixer_.emplace(Bank_);
    Mixer_->SetVolume(Volume_);
    const std::lock_guard lock(Shared_->Mutex);
    Shared_->Mixer = &*Mixer_;
}

void TSound::SetVolume(int percent) {
    Volume_ = std::clamp(percent, 0, 100);
    if (!Mixer_) return;
    // The device's thread mixes under the same lock.
    const std::lock_guard lock(Shared_->Mutex);
    Mixer_->SetVolume(Volume_);
}

TSound::~TSound() {
    if (!Worker_.joinable()) return;
    std::unique_lock lock(Shared_->Mutex);
    TShared& s = *Shared_;
    s.Want = false;
    s.Quit = true;
    s.Feeding = false;
    s.Mixer = nullptr;
    s.Wake.notify_all();
    const auto ended = [&s] { return s.Ended; };
    // A thread with no device ends at once; one with a device closes it, and is waited for a
    // limited time, unless the device has already been left for not answering.
    bool joins = true;
    if (!s.Busy && !s.Id)
        s.Settled.wait(lock, ended);
    else
        joins = !Abandoned_ && s.Settled.wait_for(lock, std::chrono::milliseconds(kStopMs), ended);
    lock.unlock();
    if (joins) {
        Worker_.join();
    } else {
        // Held in SDL by a device that does not answer; it owns what it uses.
        if (!Abandoned_) Abandon();
        Worker_.detach();
    }
}

void TSound::Play(TCue cue) {
    if (Muted_ || Abandoned_) return;
    Prepare();
    TellFailure();
    {
        const std::lock_guard lock(Shared_->Mutex);
        TShared& s = *Shared_;
        if (s.Failed) return;
        ++Cues_;
        Mixer_->Start(cue);
        if (!s.Want) {
            QuietAtMs_ = 0;
            s.Want = true;
            // A device still open, that nothing closes yet, plays the cue at once; otherwise
            // the device's thread lets it play once the device is open.
            if (s.Id && !s.Busy) s.Feeding = true;
            s.Wake.notify_all();
        }
    }
    if (!Worker_.joinable()) Worker_ = std::thread([shared = Shared_] { Work(shared); });
    QuietAtMs_ =
        std::max(QuietAtMs_, Now() + static_cast<std::uint64_t>(Bank_->DurationMs(cue)) + kQuietMs);
}

void TSound::SetMuted(bool muted) {
    if (muted == Muted_) return;
    Muted_ = muted;
    if (Muted_) CloseDevice();
}

void TSound::Work(const std::shared_ptr<TShared>& shared) {
    pthread_setname_np(pthread_self(), "plumwick-sound");
    TShared& s = *shared;
    std::unique_lock lock(s.Mutex);
    for (;;) {
        s.Wake.wait(lock, [&s] { return s.Quit || (s.Id != 0) != (s.Want && !s.Failed); });
        s.Busy = true;
        if (s.Id) {
            const SDL_AudioDeviceID id = s.Id;
            lock.unlock();
            SDL_CloseAudioDevice(id);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            lock.lock();
            s.Id = 0;
        } else if (!s.Quit) {
            lock.unlock();
            const Uint64 start = SDL_GetPerformanceCounter();
            std::string why;
            const SDL_AudioDeviceID id = OpenDevice(shared.get(), &TSound::Mix, why);
            const Uint64 us =
                (SDL_GetPerformanceCounter() - start) * 1000000 / SDL_GetPerformanceFrequency();
            lock.lock();
            if (id) {
                s.Id = id;
                ++s.Opens;
                s.LongestOpenUs = std::max<std::uint64_t>(s.LongestOpenUs, us);
                // The cues given meanwhile sound from their start in the device's first buffer;
                // a device no longer wanted stays paused and closes at once.
                if (s.Want && !s.Quit) {
                    s.Feeding = true;
                    lock.unlock();
                    SDL_PauseAudioDevice(id, 0);
                    lock.lock();
                }
            } else {
                s.Failed = true;
                s.Failure = why;
            }
        }
        s.Busy = false;
        const bool end = s.Quit && !s.Id;
        if (end) {
            // What SDL keeps for the thread (its error text) is freed at the end of its own
            // threads only.
            lock.unlock();
            SDL_TLSCleanup();
            lock.lock();
            s.Ended = true;
        }
        s.Settled.notify_all();
        if (end) return;
    }
}

bool TSound::DeviceOpen() const {
    const std::lock_guard lock(Shared_->Mutex);
    return Shared_->Want && !Shared_->Failed;
}

bool TSound::DeviceBusy() const {
    const std::lock_guard lock(Shared_->Mutex);
    return Shared_->Busy;
}

SDL_AudioDeviceID TSound::Device() const {
    const std::lock_guard lock(Shared_->Mutex);
    return Shared_->Id;
}

void TSound::CloseDevice() {
    {
        const std::lock_guard lock(Shared_->Mutex);
        TShared& s = *Shared_;
        if (!s.Want) return;
        s.Want = false;
        s.Feeding = false;
        if (Mixer_) Mixer_->Clear();
    }
    Shared_->Wake.notify_all();
}

bool TSound::Settle(int timeoutMs) {
    bool done = false;
    {
        std::unique_lock lock(Shared_->Mutex);
        TShared& s = *Shared_;
        done = s.Settled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&s] { return s.Done(); });
    }
    TellFailure();
    return done;
}

bool TSound::Stop() {
    if (Abandoned_) return false;
    CloseDevice();
    if (Settle(kStopMs)) return true;
    Abandon();
    return false;
}

void TSound::Abandon() {
    Abandoned_ = true;
    {
        const std::lock_guard lock(Shared_->Mutex);
        Shared_->Feeding = false;
        Shared_->Mixer = nullptr;
    }
    Report_("the sound device did not close within " + std::to_string(kStopMs) +
            " ms; it is left to the end of the program, which goes on silent");
}

void TSound::TellFailure() {
    std::optional<std::string> why;
    {
        const std::lock_guard lock(Shared_->Mutex);
        why.swap(Shared_->Failure);
    }
    if (why) Report_(*why + "; the game goes on silent");
}

bool TSound::Handle(const SDL_Event& event) {
    if (event.type == SDL_AUDIODEVICEREMOVED) {
        // The device went: the next cue opens the default one again, if there is one.
        const SDL_AudioDeviceID open = Device();
        if (!event.adevice.iscapture && open != 0 && event.adevice.which == open) CloseDevice();
        return true;
    }
    return event.type == SDL_AUDIODEVICEADDED;
}

int TSound::WaitMs() const {
    if (!DeviceOpen()) return -1;
    const std::uint64_t now = Now();
    if (now >= QuietAtMs_) return 0;
    return static_cast<int>(
        std::min<std::uint64_t>(QuietAtMs_ - now, std::numeric_limits<int>::max()));
}

void TSound::Tick() {
    TellFailure();
    if (DeviceOpen() && Now() >= QuietAtMs_) CloseDevice();
}

void TSound::Mix(void* shared, Uint8* stream, int bytes) {
    auto* s = static_cast<TShared*>(shared);
    const std::span<float> out(reinterpret_cast<float*>(stream),
                               static_cast<std::size_t>(bytes) / sizeof(float));
    const std::lock_guard lock(s->Mutex);
    if (s->Feeding && s->Mixer)
        s->Mixer->Mix(out);
    else
        std::fill(out.begin(), out.end(), 0.0f);
}

std::string TSound::Summary() const {
    std::uint64_t opens = 0, longestUs = 0;
    {
        const std::lock_guard lock(Shared_->Mutex);
        opens = Shared_->Opens;
        longestUs = Shared_->LongestOpenUs;
    }
    const std::uint64_t tenths = (longestUs + 50) / 100;
    return "sound: " + std::to_string(Cues_) + " cues played, device opened " +
           std::to_string(opens) + " times, longest opening " + std::to_string(tenths / 10) + "." +
           std::to_string(tenths % 10) + " ms";
}

}  // namespace app
