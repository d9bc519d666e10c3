// What the program does besides being played: it may record the game to a file, replay a
// recording in the window at its recorded pace, or let the autopilot play (a demo, which may
// be recorded too). The application object calls it at the points of its loop named below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/ScriptedTimerService.h"
#include "app/LoopTimerService.h"
#include "app/MainWindow.h"
#include "replay/Driver.h"
#include "replay/Reader.h"
#include "replay/Recorder.h"

namespace app {

class TSession {
public:
    // `probe` reads the game's state for recordings, replays and the closing figures.
    explicit TSession(replay::TGameProbe probe);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Records into `file` (open for writing, closed by the session); `name` is the file's name
    // in messages.
    void Record(std::FILE* file, std::string name);
    // Replays `lines`, a recording read whole; the player's input is ignored.
    void Replay(std::vector<replay::TScriptLine> lines, std::string name);
    // The autopilot plays; the player's input is ignored.
    void Demo();

    // The timer service the form's clock must use: a replay's own scripted one, or nullptr
    // for the loop's.
    anim::IFMXTimerService* Timers();

    // The main window shows `form`, whose clock runs on `timers`.
    void Start(TMainWindow& window, scene::TForm& form, TLoopTimerService& timers);
    // A pass of the clock's timer ran on the loop's timers, which are latched.
    void Stepped();
    // Once every turn of the loop, after the events and the timers.
    void Tick();
    // How long the loop may sleep for the session: -1 for as long as it likes.
    int WaitMs() const;
    // The loop has ended: a recording is closed with its last check.
    void Finish();

    // The game's state in words, for the closing figures.
    std::string Summary() const;
    // Whether the replay failed: the recording does not hold the game the program plays.
    bool Failed() const { return Failed_; }

private:
    bool Input(const TFormInput& input);
    void Press(scene::TPointF at);
    void ReportRecordingFailure();
    std::uint64_t Now() const;
    void PlayDue();
    void Pilot();

    replay::TGameProbe Probe_;
    TMainWindow* Window_ = nullptr;
    scene::TForm* Form_ = nullptr;
    TLoopTimerService* LoopTimers_ = nullptr;

    std::FILE* File_ = nullptr;
    std::string FileName_;
    std::unique_ptr<replay::TRecorder> Recorder_;
    bool RecordingFailed_ = false;

    bool Replaying_ = false;
    std::vector<replay::TScriptLine> Lines_;
    std::size_t Next_ = 0;
    anim::TScriptedTimerService ReplayTimers_;
    std::unique_ptr<replay::TFormDriver> Driver_;
    // SDL's milliseconds at the replay's counter 0, and the counter the lines run so far reach.
    std::uint64_t Origin_ = 0;
    std::uint64_t CounterMs_ = 0;

    bool Demo_ = false;
    std::uint64_t IdleSince_ = 0;

    bool Over_ = false;
    std::uint64_t GamesOver_ = 0;
    bool Failed_ = false;
};

}  // namespace app
