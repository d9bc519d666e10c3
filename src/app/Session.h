// What the program does besides being played: it may record the game to a file, replay a
// recording in the window at its recorded pace, or let the autopilot play (a demo, which may
// be recorded too). The application object calls it at the points of its loop named below.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "anim/ScriptedTimerService.h"
#include "app/LoopTimerService.h"
#include "app/MainWindow.h"
#include "app/RecordingFile.h"
#include "replay/Driver.h"
#include "replay/Reader.h"
#include "replay/Recorder.h"
#include "scene/GameBinding.h"

namespace app {

class TSession {
public:
    // `game` is the game played: its state is read for recordings, replays and the closing
    // figures, and its autopilot plays the demo. The replay's pace and the demo's waits are
    // measured on the loop's clock, given to Start.
    explicit TSession(scene::TGameBinding game);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Records into `file`; `name` is the file's name in messages.
    void Record(std::unique_ptr<TRecordingFile> file, std::string name);
    // Replays the recording read from `in`, a line at a time as it plays; the player's input
    // is ignored.
    void Replay(std::unique_ptr<std::istream> in, std::string name);
    // The autopilot plays; the player's input is ignored.
    void Demo();

    // The timer service the form's clock must use: a replay's own scripted one, or nullptr
    // for the loop's.
    anim::IFMXTimerService* Timers();

    // The main window shows `form`, whose clock runs on `timers`.
    void Start(TMainWindow& window, scene::TForm& form, TLoopTimerService& timers);
    // Start without a window: `form` plays on `timers` as it would in one.
    void Start(scene::TForm& form, TLoopTimerService& timers);
    // Takes an input on its way to the form, and records it; returns whether the form gets
    // it: not while paused, nor in a replay or a demo, which play by themselves.
    bool Input(const TFormInput& input);
    // The player's pause key: the loop's clock stands (no step runs, and its time is left
    // out), no input reaches the form, and the window shows "Paused", until the key again.
    // A recording holds both presses; a replay's pace and the demo's waits stand too.
    void TogglePause();
    bool Paused() const { return Paused_; }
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
    // Whether the replay failed (the recording does not hold the game the program plays), or
    // the recording ended because it could not be written.
    bool Failed() const { return Failed_ || RecordingFailed_; }
    // The games that ended so far.
    std::uint64_t GamesOver() const { return GamesOver_; }

private:
    bool Record(const TFormInput& input);
    void Press(scene::TPointF at);
    void ReportRecordingFailure();
    std::uint64_t Now() const;
    bool Standing() const;
    bool NextLine();
    void PlayDue();
    void Pilot();

    scene::TGameBinding Game_;
    TMainWindow* Window_ = nullptr;
    scene::TForm* Form_ = nullptr;
    TLoopTimerService* LoopTimers_ = nullptr;

    std::unique_ptr<TRecordingFile> File_;
    std::string FileName_;
    std::unique_ptr<replay::TRecorder> Recorder_;
    bool RecordingFailed_ = false;

    bool Replaying_ = false;
    std::unique_ptr<std::istream> In_;
    std::unique_ptr<replay::TScriptReader> Reader_;
    // The line to play next, read ahead, and the steps of it played so far; whether the
    // recording has been read to its end (or to an error).
    std::optional<replay::TScriptLine> Line_;
    std::uint32_t StepsDone_ = 0;
    bool ReadOut_ = false;
    anim::TScriptedTimerService ReplayTimers_;
    std::unique_ptr<replay::TFormDriver> Driver_;
    // SDL's milliseconds at the replay's counter 0, and the counter the lines run so far reach.
    std::uint64_t Origin_ = 0;
    std::uint64_t CounterMs_ = 0;

    bool Demo_ = false;
    std::uint64_t IdleSince_ = 0;

    bool Paused_ = false;
    bool Over_ = false;
    std::uint64_t GamesOver_ = 0;
    bool Failed_ = false;
};

}  // namespace app
