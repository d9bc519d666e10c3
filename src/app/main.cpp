// Plumwick: the game's form in a window on the desktop.
#include <iostream>

#include "app/Application.h"
#include "cli/CommandLine.h"
#include "game/Resources.h"

// The one instance of the game's form, filled in by the application object when it makes it.
PlumwickUnit1::TPlumwickForm* PlumwickForm = nullptr;

namespace {

constexpr cli::TProgram kProgram{
    .Name = "plumwick",
    .Description = "Play Plumwick: keep a small bird in the air through a course of pipe columns.",
    .Epilogue = "Press a mouse button anywhere on the play field, Space, Up or a gamepad's A\n"
                "button to send the bird up; F11 or Alt+Enter for fullscreen.\n"
                "Set PLUMWICK_STATS=1 to have the program print its figures when it ends."};

}  // namespace

int main(int argc, char** argv) {
    // Before anything of the platform starts: a wrong command line opens no window.
    const cli::TCommandLine line = cli::Read(kProgram, argc, argv, std::cout, std::cerr);
    if (line.Exit) return *line.Exit;
    app::Application.Initialize();
    app::Application.CreateForm(PlumwickUnit1::CreatePlumwickForm, PlumwickForm);
    app::Application.Run();
    return app::Application.ExitCode();
}
