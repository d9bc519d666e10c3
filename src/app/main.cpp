// Plumwick: the game's form in a window on the desktop.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/Application.h"
#include "app/modes/DemoMode.h"
#include "app/modes/GhostMode.h"
#include "app/modes/LastGameMode.h"
#include "app/modes/RecordMode.h"
#include "app/modes/ReplayMode.h"
#include "app/modes/Session.h"
#include "app/sound/Sound.h"
#include "cli/CommandLine.h"
#include "game/Binding.h"
#include "replay/Reader.h"

namespace {

constexpr cli::TOption kOptions[] = {
    {"record", "FILE", "write the games played to FILE, which plumwick-sim and --replay play"},
    {"replay", "FILE",
     "watch the recording FILE in the window, from its start at its recorded pace"},
    {"speed", "X", "start the replay at X times its pace: 1/4, 1/2, 1, 2, 4 or 8"},
    {"demo", "", "let the bird play by itself"},
    {"ghost", "FILE", "race a ghost of the best game of the recording FILE (G hides it)"},
    {"mute", "", "start with the sound off (M turns it on and off)"},
    {"volume", "PERCENT", "start with the sound at PERCENT of full, 0 to 100 (70 by default)"},
};

constexpr cli::TProgram kProgram{
    .Name = "plumwick",
    .Description = "Play Plumwick: keep a small bird in the air through a course of pipe columns.",
    .Options = kOptions,
    .Epilogue = "Press a mouse button anywhere on the play field, Space, Up or a gamepad's A\n"
                "button to send the bird up; P, Pause or the gamepad's Start to pause and\n"
                "resume; F11 or Alt+Enter for fullscreen.\n"
                "A replay and a demo ignore presses; closing the window ends them.\n"
                "M turns the sound off and on, - and + (or =) turn it down and up by 10 %,\n"
                "in a replay and a demo too.\n"
                "G turns on and off a ghost of the best game so far, a translucent bird at\n"
                "45% opacity that races each game from its first tap and touches nothing.\n"
                "In a replay: Down and Up for slower and faster (1/4x to 8x; a gamepad's\n"
                "shoulders), P to pause and, while paused, . for one step; Left and Right\n"
                "for 5 s back and forward, Page Up and Page Down (the d-pad) for the previous\n"
                "and next game, Home for the start; H hides and shows the overlay, in the\n"
                "demo too. In a replay M, -, + and =, F11, Alt+Enter and Escape also do what\n"
                "they do in play; other keys do nothing. On the result of a game, R (a\n"
                "gamepad's Y) watches it in the same viewer, R or Escape returns to it.\n"
                "At its end a replay prints a line\n"
                "'end of the replay: ...'; it exits with status 0, 1 when a check of the\n"
                "recording differed, 2 when a line of it cannot be read or run.\n"
                "Set PLUMWICK_STATS=1 to have the program print its figures when it ends."};

// The speed of --speed in quarters of the recorded pace, if it is one of the viewer's.
std::optional<int> Quarters(const std::string& text) {
    std::string speed = text;
    if (!speed.empty() && (speed.back() == 'x' || speed.back() == 'X')) speed.pop_back();
    if (speed == "1/4" || speed == "0.25" || speed == ".25") return 1;
    if (speed == "1/2" || speed == "0.5" || speed == ".5") return 2;
    for (const int quarters : app::TReplayMode::kSpeeds)
        if (quarters % 4 == 0 && speed == std::to_string(quarters / 4)) return quarters;
    return std::nullopt;
}

// The recording to replay, open, or the exit status when the program must end.
struct TOpened {
    int Fd = -1;
    int Status = 0;
};

// Opens the recording to replay, checked as the headless driver checks a script before it
// plays it.
TOpened OpenRecording(const std::string& path) {
    auto refuse = [&path](long line, const std::string& message) {
        std::cerr << "plumwick: " << path << ": line " << line << ": " << message << '\n';
        return TOpened{-1, 2};
    };
    std::error_code ec;
    // A directory opens like an empty file.
    if (std::filesystem::is_directory(path, ec))
        return refuse(1, "cannot read '" + path + "': it is a directory");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(1, "cannot read '" + path + "': " + std::strerror(errno));
    // A file is read through once before the window opens, keeping nothing, so that a broken
    // recording opens no window; a pipe can be read only once, as it plays.
    if (std::filesystem::is_regular_file(path, ec)) {
        std::ifstream file(path);
        if (const auto error = replay::CheckRecording(file)) {
            close(fd);
            return refuse(error->Line, error->Message);
        }
    }
    return {fd, 0};
}

// A percentage of 0 to 100, written as a whole number.
std::optional<int> Percent(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

// Reads the command line's choices into `session`; returns the exit status when the program
// must end before it opens a window. `viewer` is the replay, if there is one.
std::optional<int> Prepare(const cli::TCommandLine& line, const binding::TGameBinding& game,
                           app::TSession& session, app::TReplayMode*& viewer) {
    std::optional<std::string> record, replay, speed, ghost;
    bool demo = false;
    for (const auto& [name, value] : line.Options) {
        if ((name == "record" || name == "replay" || name == "ghost") && value.empty()) {
            std::cerr << "plumwick: --" << name << " needs a file name, not an empty one\n"
                      << "Try 'plumwick --help'.\n";
            return cli::kExitUsage;
        }
        if (name == "record") record = value;
        if (name == "replay") replay = value;
        if (name == "demo") demo = true;
        if (name == "speed") speed = value;
        if (name == "ghost") ghost = value;
    }
    std::optional<int> quarters = app::TReplayMode::kNormalSpeed;
    if (speed) quarters = Quarters(*speed);
    if (!quarters || (speed && !replay)) {
        std::cerr << "plumwick: --speed "
                  << (quarters ? "needs --replay"
                               : "takes 1/4, 1/2, 1, "
                                 "2, 4 or 8")
                  << "\nTry 'plumwick --help'.\n";
        return cli::kExitUsage;
    }
    if (replay && (demo || record || ghost)) {
        std::cerr << "plumwick: --replay plays a recording as it is: it takes neither --demo, "
                     "--record nor --ghost\n";
        return cli::kExitUsage;
    }
    std::optional<ghost::TGame> raced;
    if (ghost) {
        // Refused as --replay refuses a recording, and as plumwick-sim refuses its ghost.
        std::ifstream file(*ghost);
        if (!file) {
            std::cerr << "plumwick: " << *ghost << ": line 1: cannot read '" << *ghost
                      << "': " << std::strerror(errno) << '\n';
            return 2;
        }
        auto best = ghost::BestGame(file, game);
        if (const auto* error = std::get_if<replay::TLineError>(&best)) {
            std::cerr << "plumwick: " << *ghost << ": line " << error->Line << ": "
                      << error->Message << '\n';
            return 2;
        }
        raced = std::get<ghost::TGame>(std::move(best));
    }
    // G asks for the ghost in play and in the demo; a replay shows its recording as it is.
    // First of the modes: it counts each step before another mode presses after it.
    if (!replay) session.Add(std::make_unique<app::TGhostMode>(std::move(raced)));
    if (replay) {
        const TOpened opened = OpenRecording(*replay);
        if (opened.Fd < 0) return opened.Status;
        auto mode = std::make_unique<app::TReplayMode>(opened.Fd, *replay, *quarters);
        viewer = mode.get();
        session.Add(std::move(mode));
    }
    if (record) {
        try {
            session.Add(std::make_unique<app::TRecordMode>(
                std::make_unique<app::TRecordingFile>(*record), *record));
        } catch (const app::ERecordingFile& e) {
            std::cerr << "plumwick: cannot create the recording " << *record << ": " << e.what()
                      << '\n';
            return 1;
        }
    }
    if (demo) session.Add(std::make_unique<app::TDemoMode>());
    // The player's games, kept in memory to be watched from the result.
    if (!replay && !demo) session.Add(std::make_unique<app::TLastGameMode>());
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything of the platform starts: a wrong command line opens no window.
    const cli::TCommandLine line = cli::Read(kProgram, argc, argv, std::cout, std::cerr);
    if (line.Exit) return *line.Exit;
    const binding::TGameBinding game = PlumwickUnit1::Binding();
    auto session = std::make_unique<app::TSession>(game);
    app::TReplayMode* viewer = nullptr;
    if (const auto status = Prepare(line, game, *session, viewer)) return *status;
    const bool muted = std::any_of(line.Options.begin(), line.Options.end(),
                                   [](const auto& option) { return option.first == "mute"; });
    int volume = audio::TSoundMixer::kDefaultVolume;
    for (const auto& [name, value] : line.Options) {
        if (name != "volume") continue;
        const auto percent = Percent(value);
        if (!percent) {
            std::cerr << "plumwick: --volume takes a whole number from 0 to 100, not '" << value
                      << "'\nTry 'plumwick --help'.\n";
            return cli::kExitUsage;
        }
        volume = *percent;
    }
    // The game's cues are heard, whoever plays it: the player, a replay (see TReplayMode) or
    // the autopilot.
    auto sound = std::make_unique<app::TSound>(muted, game.Cues);
    sound->SetVolume(volume);
    binding::TCueSink cues = [heard = sound->Cues(), modes = session.get()](binding::TCue cue) {
        if (modes->Audible()) heard(cue);
    };
    app::Application.SetSession(std::move(session));
    app::Application.SetSound(std::move(sound));
    app::Application.Initialize();
    app::Application.CreateForm([&game, cues] { return game.MakeForm(cues); }, game.PaintIcon);
    app::Application.Run();
    // A replay at a line that cannot be read or run ends as the headless driver does.
    if (viewer && viewer->Status() == 2) return 2;
    return app::Application.ExitCode();
}
