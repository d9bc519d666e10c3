// Plumwick: the game's form in a window on the desktop.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <iostream>
#include <string>
#include <variant>

#include "app/Application.h"
#include "app/modes/DemoMode.h"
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
    {"replay", "FILE", "play the recording FILE back in the window at its recorded pace"},
    {"demo", "", "let the bird play by itself"},
    {"mute", "", "start with the sound off (M turns it on and off)"},
};

constexpr cli::TProgram kProgram{
    .Name = "plumwick",
    .Description = "Play Plumwick: keep a small bird in the air through a course of pipe columns.",
    .Options = kOptions,
    .Epilogue = "Press a mouse button anywhere on the play field, Space, Up or a gamepad's A\n"
                "button to send the bird up; P, Pause or the gamepad's Start to pause and\n"
                "resume; F11 or Alt+Enter for fullscreen.\n"
                "A replay and a demo ignore presses; closing the window ends them.\n"
                "M turns the sound off and on, in a replay and a demo too.\n"
                "Set PLUMWICK_STATS=1 to have the program print its figures when it ends."};

// Reads the command line's choices into `session`; returns the exit status when the program
// must end before it opens a window.
std::optional<int> Prepare(const cli::TCommandLine& line, app::TSession& session) {
    std::optional<std::string> record, replay;
    bool demo = false;
    for (const auto& [name, value] : line.Options) {
        if ((name == "record" || name == "replay") && value.empty()) {
            std::cerr << "plumwick: --" << name << " needs a file name, not an empty one\n"
                      << "Try 'plumwick --help'.\n";
            return cli::kExitUsage;
        }
        if (name == "record") record = value;
        if (name == "replay") replay = value;
        if (name == "demo") demo = true;
    }
    if (replay && (demo || record)) {
        std::cerr << "plumwick: --replay plays a recording as it is: it takes neither --demo "
                     "nor --record\n";
        return cli::kExitUsage;
    }
    if (replay) {
        auto file = std::make_unique<std::ifstream>(*replay);
        if (!*file) {
            std::cerr << "plumwick: cannot read the recording " << *replay << ": "
                      << std::strerror(errno) << '\n';
            return 1;
        }
        // A file is read through once before the window opens, keeping nothing, so that a
        // broken recording opens no window; a pipe can be read only once, as it plays.
        std::error_code ec;
        if (std::filesystem::is_regular_file(*replay, ec)) {
            if (const auto error = replay::CheckRecording(*file)) {
                std::cerr << "plumwick: " << *replay << ": line " << error->Line << ": "
                          << error->Message << '\n';
                return 1;
            }
            file->clear();
            file->seekg(0);
        }
        session.Add(std::make_unique<app::TReplayMode>(std::move(file), *replay));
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
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything of the platform starts: a wrong command line opens no window.
    const cli::TCommandLine line = cli::Read(kProgram, argc, argv, std::cout, std::cerr);
    if (line.Exit) return *line.Exit;
    const binding::TGameBinding game = PlumwickUnit1::Binding();
    auto session = std::make_unique<app::TSession>(game);
    if (const auto status = Prepare(line, *session)) return *status;
    const bool muted = std::any_of(line.Options.begin(), line.Options.end(),
                                   [](const auto& option) { return option.first == "mute"; });
    // The game's cues are heard, whoever plays it: the player, a replay or the autopilot.
    auto sound = std::make_unique<app::TSound>(muted, game.Cues);
    binding::TCueSink cues = sound->Cues();
    app::Application.SetSession(std::move(session));
    app::Application.SetSound(std::move(sound));
    app::Application.Initialize();
    app::Application.CreateForm([&game, cues] { return game.MakeForm(cues); }, game.PaintIcon);
    app::Application.Run();
    return app::Application.ExitCode();
}
