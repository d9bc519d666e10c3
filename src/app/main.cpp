// Plumwick: the game's form in a window on the desktop.
#include "app/Application.h"
#include "game/Resources.h"

// The one instance of the game's form, filled in by the application object when it makes it.
PlumwickUnit1::TPlumwickForm* PlumwickForm = nullptr;

int main() {
    app::Application.Initialize();
    app::Application.CreateForm(PlumwickUnit1::CreatePlumwickForm, PlumwickForm);
    app::Application.Run();
    return app::Application.ExitCode();
}
